#pragma once

#include "app/kit/SheetHost.h"
#include "app/window/ClientView.h"

#include <QPointer>
#include <QWidget>

class AccountView;
class QMessageBox;
class QStackedWidget;
class SheetRegistry;

// The signed-in main window as drawn: the sidebar and the open chat side by side, the account
// menu and "New chat" above them, the notice bar, the one open sheet and the confirmations.
class ClientViewWidget : public QWidget
{
    Q_OBJECT

public:
    // The window of the account root: its pending link, its sign-out, the system's network path
    // and the application's activation.
    ClientViewWidget(Workspace& workspace, AccountView& root, QWidget* parent = nullptr);
    // A window fed by hand: the phase is set through view().
    ClientViewWidget(Workspace& workspace, ClientView::TakeIncoming takeIncoming,
                     std::function<void()> logout, std::unique_ptr<NetworkPath> path,
                     QWidget* parent = nullptr, const SheetRegistry& registry = defaultRegistry());

    ClientView& view() const { return *m_view; }
    // The open sheet's host; null while no sheet is up.
    SheetHost* sheetHost() const { return m_host; }

private:
    static const SheetRegistry& defaultRegistry();

    void build();
    void showSheet();
    QWidget* sheetContent(const Sheet& sheet);
    void showDetail();
    void showLogoutPrompt();
    void showDeletion();
    void showError();
    QWidget* placeholder();

    ClientView* m_view;
    const SheetRegistry& m_registry;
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
