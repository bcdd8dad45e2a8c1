#pragma once

#include "app/kit/SheetHost.h"
#include "app/window/ClientView.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;
class QStackedWidget;
class ScreenRegistry;

// The signed-in main window as drawn: the sidebar and the open chat side by side, the account
// menu and "New chat" above them, the notice bar, the one open sheet and the confirmations.
class ClientViewWidget : public QWidget
{
    Q_OBJECT

public:
    // What the window takes from the account root: its pending link, its sign-out and the
    // opening of another window of the application by id.
    struct Root
    {
        ClientView::TakeIncoming takeIncoming;
        std::function<void()> logout;
        std::function<void(QString)> openWindow;
    };

    // The window of the account root, with the system's network path. Its phase follows the
    // main window: hidden or minimised it is in the background, shown it follows the
    // application's activation. Its sheets are the screens registered for SheetRequest.
    ClientViewWidget(Workspace& workspace, Root root, const ScreenRegistry& screens,
                     QWidget* parent = nullptr);
    // A window fed by hand: the phase is set through view().
    ClientViewWidget(Workspace& workspace, Root root, std::unique_ptr<NetworkPath> path,
                     const ScreenRegistry& screens, QWidget* parent = nullptr);

    ClientView& view() const { return *m_view; }
    // The open sheet's host; null while no sheet is up.
    SheetHost* sheetHost() const { return m_host; }

    // Narrower than this, only the preferred column is shown.
    static constexpr int bothColumns = 720;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void followWindow();
    void showColumns();
    void showSheet();
    QWidget* sheetContent(const Sheet& sheet);
    void showDetail();
    void showLogoutPrompt();
    void showDeletion();
    void showError();
    // The window the person is in: the sheet over every other one, else the main window.
    QWidget* frontWindow();
    QWidget* placeholder();

    ClientView* m_view;
    const ScreenRegistry& m_screens;
    bool m_followsWindow = false;
    QWidget* m_sidebar = nullptr;
    QWidget* m_back = nullptr;
    QStackedWidget* m_detail;
    QWidget* m_placeholder;
    QPointer<QWidget> m_screen;
    QString m_screenChat;
    QPointer<SheetHost> m_host;
    QString m_hostId;
    QPointer<QMessageBox> m_logoutAlert;
    QPointer<QMessageBox> m_deletionAlert;
    QPointer<QMessageBox> m_errorAlert;
};
