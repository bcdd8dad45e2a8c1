#pragma once

#include "client/async/TaskSlot.h"

#include <QPointer>
#include <QWidget>

class AccountView;
class QLabel;
class QListWidget;
class Workspace;

// The signed-in main window, as far as the shell needs it: the account, its chats, the error
// line, the link last opened with the application and "Sign Out". The full main window
// replaces it; it is given the same three things: the workspace, the root view's pending link
// and the sign-out action (both through `root`).
class ClientViewWidget : public QWidget
{
    Q_OBJECT

public:
    ClientViewWidget(Workspace& workspace, AccountView& root, QWidget* parent = nullptr);

private:
    void takeLink();
    void applicationStateChanged(Qt::ApplicationState state);
    void redraw();

    QPointer<Workspace> m_workspace;
    AccountView& m_root;
    QLabel* m_account;
    QLabel* m_error;
    QLabel* m_link;
    QListWidget* m_chats;
    TaskSlot m_refresh{QStringLiteral("Reloading the account's lists")};
};
