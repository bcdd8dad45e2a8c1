#pragma once

#include "app/account/AccountServices.h"
#include "app/kit/ScreenRegistry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

class AccountView;
class MainWindow;
class QSystemTrayIcon;
class QWidget;
class ThisMacMenu;

// The application: the "main" and "this-mac" windows (one of each, kept by their ids), the
// tray icon with its menu, and the appearance of the main window. Closing every window leaves
// it running with its tray icon; only Quit ends it.
class VelquarinVodaApp : public QObject
{
    Q_OBJECT

public:
    explicit VelquarinVodaApp(AccountServices services, QObject* parent = nullptr);
    ~VelquarinVodaApp() override;

    AccountView& root() const { return *m_root; }
    // The window with this id, once it has been opened; null before.
    QWidget* window(const QString& id) const;
    // Opens (or brings to the front) the window with this id: "main" or "this-mac".
    void openWindow(const QString& id);
    QSystemTrayIcon* trayIcon() const { return m_tray; }

    // Starts the restore of the saved sign-in and shows the main window.
    void start();
    // Links and files of a launch, this one's or a later one's: each goes to the root view,
    // and the main window comes to the front.
    void open(const QList<QUrl>& urls);
    // Reads "appearance" again and applies it to the main window only.
    void applyAppearance();

private:
    void applicationStateChanged(Qt::ApplicationState state);

    Preferences& m_preferences;
    // Filled once by the start-up list, before any window exists.
    ScreenRegistry m_screens;
    AccountView* m_root;
    // Owned here rather than by Qt's window list, since closing only hides them.
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<QWidget> m_thisMac;
    std::unique_ptr<ThisMacMenu> m_menu;
    QSystemTrayIcon* m_tray;
};
