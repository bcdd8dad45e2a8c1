#pragma once

#include "app/conversation/ChatSheets.h"
#include "app/window/KeyedTask.h"
#include "app/window/RowMenu.h"
#include "app/window/Sheet.h"
#include "client/api/Record.h"
#include "client/conversation/ChatNotice.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class ChatList;
class Drafts;
class NetworkPath;
class OpenChat;
class Workspace;

// The main window of one signed-in account: what the sidebar lists, the one open sheet, the
// confirmations, the notice bar, and the window's background work (reload on activation, drafts
// saved on deactivation, the live feed while active, the chat search, links opened with the
// application). Made afresh for every workspace, so nothing carries over between sign-ins.
class ClientView : public QObject
{
    Q_OBJECT

public:
    enum class Phase
    {
        active,
        inactive,
        background
    };
    enum class Column
    {
        sidebar,
        detail
    };
    // Takes the link waiting to be shown out of the account root, if any.
    using TakeIncoming = std::function<std::optional<QUrl>()>;

    // `openWindow` opens another window of the application by id ("this-mac").
    ClientView(Workspace& workspace, TakeIncoming takeIncoming, std::function<void()> logout,
               std::unique_ptr<NetworkPath> path, std::function<void(QString)> openWindow = {},
               QObject* parent = nullptr);
    ~ClientView() override;

    Workspace& workspace() const { return m_workspace; }
    // The parts the sidebar reads and drives.
    ChatList& chatList() const;
    OpenChat& openChat() const;
    const Drafts& drafts() const;
    // The chats' sheets this window shows.
    ChatSheets& sheets() { return m_sheets; }

    // The window is on screen: starts its background work and shows a waiting link.
    void start();

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);
    Column column() const { return m_column; }
    void setColumn(Column column);

    // Sheets.
    const std::optional<Sheet>& sheet() const { return m_sheet; }
    void setSheet(std::optional<Sheet> sheet);
    // The end of every sheet and route: none only closes; a project narrows the list to it; a
    // chat is opened with every narrowing removed.
    void finish(std::optional<Record> record);
    // What a screen in a sheet calls to close it.
    void closeSheet();
    // Opens the link waiting in the account root unless a sheet is up.
    void showLinkIfReady();
    // The computers sheet's "View Voda sessions".
    void viewSessions(const QString& device);
    // The toolbar's "New chat": in the project the list is narrowed to.
    void newChat();
    // The open chat shows its own file-transfer or workspace sheet.
    bool covered() const;
    // Routes from outside wait while this holds.
    bool modal() const;

    // Confirmations.
    const std::optional<Record>& deletion() const { return m_deletion; }
    void setDeletion(std::optional<Record> chat);
    static QString deletionMessage(const Record& chat);
    void confirmDeletion();
    bool logoutPrompt() const { return m_logoutPrompt; }
    void setLogoutPrompt(bool logoutPrompt);
    void confirmLogout();
    void dismissError();
    // "Refresh" in the account menu.
    void refresh();

    // The notice bar: the chat of the notice while it is listed, and the notice then.
    std::optional<Record> noticeChat() const;
    std::optional<ChatNotice> notice() const;
    void openNotice();
    void dismissNotice();

    // The sidebar's narrowing and what it lists.
    const std::optional<QString>& project() const { return m_project; }
    void setProject(std::optional<QString> project);
    const std::optional<QString>& deviceFilter() const { return m_deviceFilter; }
    void setDeviceFilter(std::optional<QString> deviceFilter);
    void showAll();
    void showVoda();
    void chooseProject(const QString& project);
    QList<Record> rows() const;
    // An entry of a chat row's menu.
    void perform(RowMenu::Action action, const Record& chat);
    QString scope() const;
    int onlineComputers() const;
    void openThisMac();

    // The projects section's expanded state, kept per server and account.
    bool projectsOpen() const { return m_projectsOpen; }
    void setProjectsOpen(bool open);
    QString projectsKey() const;
    // The list came on screen.
    void restoreProjectsOpen();

Q_SIGNALS:
    void accountChanged();
    // What notice() and noticeChat() answer may have changed.
    void noticeChanged();
    void phaseChanged();
    void columnChanged();
    void sheetChanged();
    void deletionChanged();
    void logoutPromptChanged();
    void projectChanged();
    void deviceFilterChanged();
    void projectsOpenChanged();

private:
    void rekey();
    QCoro::Task<void> expireNotice(Cancellation cancellation);

    Workspace& m_workspace;
    QPointer<Workspace> m_alive;
    ChatSheets m_sheets;
    TakeIncoming m_takeIncoming;
    std::function<void()> m_logout;
    std::unique_ptr<NetworkPath> m_path;
    std::function<void(QString)> m_openWindow;
    bool m_started = false;

    Phase m_phase = Phase::inactive;
    Column m_column = Column::sidebar;
    std::optional<Sheet> m_sheet;
    std::optional<Record> m_deletion;
    std::optional<QString> m_project;
    std::optional<QString> m_deviceFilter;
    bool m_logoutPrompt = false;
    bool m_projectsOpen = false;

    KeyedTask m_noticeTimer{QStringLiteral("The notice timer")};
    KeyedTask m_lists{QStringLiteral("Reloading the account's lists")};
    KeyedTask m_feed{QStringLiteral("The live feed")};
    KeyedTask m_search{QStringLiteral("The chat search")};
};
