#pragma once

#include "app/account/AccountServices.h"
#include "app/kit/PaletteReach.h"
#include "app/kit/ScreenRegistry.h"
#include "app/thismac/ThisMacServices.h"

#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <qcorotask.h>

class AccountView;
class MainWindow;
class QSystemTrayIcon;
class QWidget;
class QuitFlow;
class ThisMac;
class ThisMacMenu;
class ThisMacMenuWidget;

// The application: the "main" and "this-mac" windows (one of each, kept by their ids), the
// ThisMac controller of the local host, the tray icon with its menu, and the appearance of the
// main window. Closing every window leaves it running with the host, reachable through its tray
// icon or, on a desktop without a tray, the minimised main window; only Quit ends it, once the
// host has shut down, whoever asked: the desktop's own quit request is taken as one.
class VelquarinVodaApp : public QObject
{
    Q_OBJECT

public:
    explicit VelquarinVodaApp(AccountServices services, ThisMacServices hosting = {},
                              QObject* parent = nullptr);
    ~VelquarinVodaApp() override;

    AccountView& root() const { return *m_root; }
    // The one controller of this computer's hosting.
    ThisMac& thisMac() const { return *m_mac; }
    // The window with this id, once it has been opened; null before.
    QWidget* window(const QString& id) const;
    // Opens (or brings to the front) the window with this id: "main" or "this-mac", with the
    // desktop's leave to take the focus when the request came with one.
    void openWindow(const QString& id, const QString& activationToken = {});
    QSystemTrayIcon* trayIcon() const { return m_tray; }

    // Starts the ThisMac controller's launch and the restore of the saved sign-in, and shows the
    // main window; the tray icon follows once the window has been drawn.
    void start();
    // Quit, whoever asks (the menus, Ctrl+Q, the session manager, a signal): saves pending
    // folder changes or asks about one that failed, shuts the host down, then says the
    // application may end. A request while one runs, or after "Don't Quit", ends nothing.
    QCoro::Task<void> quit();
    void requestQuit();
    // Runs the event loop until a quit has shut the host down, with SIGTERM and SIGINT asking
    // for the quit meanwhile; gives the process's exit status.
    int exec();
    // Links and files of a launch, this one's or a later one's: each goes to the root view,
    // and the main window comes to the front, with the launch's activation token if it had one.
    void open(const QList<QUrl>& urls, const QString& activationToken = {});
    // Reads "appearance" again and applies it to the main window, its sheets and its dialogs;
    // the This Computer window and the tray menu keep the desktop's palette.
    void applyAppearance();

Q_SIGNALS:
    // Quit has shut the host down; the event loop may end now.
    void quitReady();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applicationStateChanged(Qt::ApplicationState state);
    // The tray's symbol follows the host.
    void showTrayIcon();
    // Puts the icon in the tray, where the desktop has one now; whether it is there.
    bool showTray();

    Preferences& m_preferences;
    // The desktop's own palette, as it was before the appearance was applied.
    QPalette m_desktop;
    // Before any window, so that the dialogs of the This Computer window keep its palette.
    PaletteReach m_paletteReach;
    // Filled once by the start-up list, before any window exists.
    ScreenRegistry m_screens;
    AccountView* m_root;
    ThisMac* m_mac;
    QuitFlow* m_quit;
    ThisMacMenu* m_menuModel;
    // Owned here rather than by Qt's window list, since closing only hides them.
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<QWidget> m_thisMacWindow;
    std::unique_ptr<ThisMacMenuWidget> m_menu;
    QSystemTrayIcon* m_tray;
    std::function<bool()> m_trayAvailable;
};
