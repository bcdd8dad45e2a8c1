/*
 * Holds the state behind one account's window and runs its background work, with no widgets of its
 * own. Most setters follow one pattern: leave on an equal value, store, then emit, so listeners
 * hear of real changes only. Changes of phase, selection, watched device, link, query or notice id
 * also reach rekey(), which builds a key per task from the current state and starts a task when
 * its key is new. Nothing of this runs before start(). The sheet is the other thread through the
 * code: finish(), closeSheet() and showLinkIfReady() all go through setSheet(), which looks for a
 * waiting link whenever the sheet's id changes.
 */
#include "app/window/ClientView.h"

#include "app/kit/Composed.h"
#include "app/workspace/Workspace.h"
#include "client/api/VudiAPI.h"
#include "client/links/ChatLink.h"
#include "client/stores/NetworkPath.h"
#include "client/stores/Preferences.h"

#include <chrono>

namespace {

// Tells the two kinds of record apart that a sheet may answer with: a name without a mode is a
// project, and finish() takes anything else for a chat.
bool isProject(const Record& record)
{
    return record.fields().contains(QStringLiteral("name")) &&
           !record.fields().contains(QStringLiteral("mode"));
}

// The filter value for no narrowing by status. scope() compares the filter with the same word
// spelled out, so the two must stay equal.
QString all()
{
    return QStringLiteral("All");
}

} // namespace

// Only wires things up: rekey() does nothing until start() has set m_started, so a signal arriving
// early starts no task. m_alive points at the same object as m_workspace and turns null when the
// workspace is destroyed, which the reference cannot show.
ClientView::ClientView(Workspace& workspace, TakeIncoming takeIncoming,
                       std::function<void()> logout, std::unique_ptr<NetworkPath> path,
                       std::function<void(QString)> openWindow, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_alive(&workspace), m_sheets(workspace),
      m_takeIncoming(std::move(takeIncoming)), m_logout(std::move(logout)), m_path(std::move(path)),
      m_openWindow(std::move(openWindow))
{
    connect(&workspace.chatList(), &ChatList::changed, this, [this](ChatList::Changes changes) {
        // The changes are flags and one signal can carry several, so each is tested by itself and
        // not in an else branch.
        if (changes & ChatList::Query)
            rekey();
        if (changes & ChatList::Chats)
            Q_EMIT noticeChanged();
    });
    connect(&workspace.openChat(), &OpenChat::changed, this, [this](OpenChat::Changes changes) {
        // These are the inputs of the feed's key in rekey(); a new input to that key needs its
        // change listed here as well.
        if (changes & (OpenChat::Selected | OpenChat::WatchedDevice | OpenChat::NetworkPath))
            rekey();
    });
    connect(&workspace.alerts(), &Alerts::changed, this, [this](Alerts::Changes changes) {
        // A new id restarts the timer, while the notice or its chat changing alters what the bar
        // shows.
        if (changes & Alerts::NoticeID)
            rekey();
        if (changes & (Alerts::Notice | Alerts::NoticeChat))
            Q_EMIT noticeChanged();
    });
    connect(&workspace, &Workspace::accountChanged, this, &ClientView::accountChanged);
    connect(this, &ClientView::phaseChanged, this, &ClientView::rekey);
    connect(m_path.get(), &NetworkPath::updated, this,
            [this](bool satisfied, const QStringList& interfaces) {
                // The path belongs to this view and can still report after the workspace has gone.
                if (!m_alive)
                    return;
                m_workspace.openChat().updateLink(satisfied, interfaces);
            });
}

ClientView::~ClientView() = default;

ChatList& ClientView::chatList() const
{
    return m_workspace.chatList();
}

OpenChat& ClientView::openChat() const
{
    return m_workspace.openChat();
}

const Drafts& ClientView::drafts() const
{
    return m_workspace.drafts();
}

void ClientView::start()
{
    if (m_started)
        return;
    // Set before the calls below, because rekey() returns at once while it is false.
    m_started = true;
    m_path->start();
    rekey();
    showLinkIfReady();
}

void ClientView::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void ClientView::setColumn(Column column)
{
    if (m_column == column)
        return;
    m_column = column;
    Q_EMIT columnChanged();
}

// Callers need not say what has changed: every key is built anew from the current state, and only
// a key that differs from the last one starts its task.
void ClientView::rekey()
{
    if (!m_started || !m_alive)
        return;
    QPointer<Workspace> workspace = &m_workspace;
    const QString generation = QString::number(m_workspace.openChat().link().generation());

    if (m_noticeTimer.rekey(m_workspace.alerts().noticeID().toString()))
        m_noticeTimer.start(
            [this](Cancellation cancellation) { return expireNotice(std::move(cancellation)); });

    // The key is phase and link generation. Active is 0, so generation 7 gives "0/7"; a move to
    // generation 8 gives "0/8" and reloads the lists though the window stayed active.
    if (m_lists.rekey(QString::number(int(m_phase)) + QLatin1Char('/') + generation)) {
        // The drafts are saved in the inactive phase alone. Background does nothing here, so a
        // window must pass through inactive on its way there.
        if (m_phase == Phase::active)
            m_lists.start([workspace](Cancellation cancellation) {
                return workspace->chatList().refresh(std::move(cancellation));
            });
        else if (m_phase == Phase::inactive)
            m_workspace.drafts().flush();
    }

    const bool active = m_phase == Phase::active;
    // The key says "on" or "off" and not the phase itself, so going from inactive to background
    // leaves it as it was. The null character between the parts keeps chat "ab" with no device
    // apart from chat "a" with device "b".
    const QStringList feedKey{m_workspace.openChat().selected().value_or(QString()),
                              m_workspace.openChat().watchedDevice().value_or(QString()),
                              active ? QStringLiteral("on") : QStringLiteral("off"), generation};
    // rekey() stands before the test of active so that the "off" key is recorded too. With the two
    // swapped, on, off, on would look like no change and the feed would not start again.
    if (m_feed.rekey(feedKey.join(QChar(0))) && active)
        m_feed.start([workspace](Cancellation cancellation) {
            return workspace->openChat().follow(workspace->openChat().selected(),
                                                workspace->openChat().watchedDevice(),
                                                std::move(cancellation));
        });

    // The query is the whole key, so neither a phase change nor a new link generation repeats the
    // search.
    if (m_search.rekey(m_workspace.chatList().query()))
        m_search.start([workspace](Cancellation cancellation) {
            return workspace->chatList().search(std::move(cancellation));
        });
}

// Removes a notice after eight seconds on the workspace's clock. The timer is keyed by the
// notice's id, and a cancelled wait dismisses nothing, so a notice that replaces another at second
// 5 is not taken away at second 8.
QCoro::Task<void> ClientView::expireNotice(Cancellation cancellation)
{
    // Kept in the coroutine itself, so that the test after the wait does not have to reach through
    // a view that may be gone.
    QPointer<Workspace> workspace = &m_workspace;
    if (!workspace->alerts().notice())
        co_return;
    co_await workspace->clock().sleep(std::chrono::seconds(8), cancellation);
    if (!workspace || cancellation.isCancelled())
        co_return;
    if (workspace->alerts().notice())
        workspace->alerts().dismissNotice();
}

// The sheets are compared whole, the ids apart from that: new content under the same id is
// announced but does not look for a link. After setSheet(std::nullopt) a sheet may be up again,
// namely the one for a link that was waiting.
void ClientView::setSheet(std::optional<Sheet> sheet)
{
    const std::optional<QString> before = m_sheet ? std::optional(m_sheet->id()) : std::nullopt;
    if (m_sheet == sheet)
        return;
    m_sheet = std::move(sheet);
    const std::optional<QString> after = m_sheet ? std::optional(m_sheet->id()) : std::nullopt;
    // Emitted before the link is looked for, so listeners take the old sheet down before the next
    // one is set.
    Q_EMIT sheetChanged();
    if (before != after)
        showLinkIfReady();
}

void ClientView::finish(std::optional<Record> record)
{
    // Comes before the checks, so that an answer without a record still closes the sheet.
    setSheet(std::nullopt);
    if (!record || !m_alive)
        return;
    // Nothing to open or narrow to: the answer lacked its record, so the lists are reloaded to
    // show whatever the server made.
    if (record->id().isEmpty()) {
        refresh();
        return;
    }
    // The device and status narrowing go first, for both kinds of record, as either could hide
    // what was just made.
    setDeviceFilter(std::nullopt);
    m_workspace.chatList().setFilter(all());
    if (isProject(*record)) {
        const QString id = record->id();
        setProject(id);
        m_workspace.chatList().addProject(*record);
        return;
    }
    setProject(std::nullopt);
    m_workspace.chatList().setQuery(QString());
    // The list gets the record before it is selected, because the detail pane looks the selected
    // id up among the listed chats and shows its placeholder when it is not there.
    m_workspace.chatList().update(*record);
    m_workspace.openChat().select(record->id());
    setColumn(Column::detail);
}

void ClientView::closeSheet()
{
    setSheet(std::nullopt);
    setColumn(Column::detail);
}

void ClientView::showLinkIfReady()
{
    // A link is taken only when it can be shown, since taking it removes it from where it waits.
    // While a sheet is up it stays there, and setSheet() asks again once the sheet closes.
    if (m_sheet || !m_takeIncoming || !m_alive)
        return;
    const std::optional<QUrl> url = m_takeIncoming();
    if (!url)
        return;
    const QString address = url->toString(QUrl::FullyEncoded);
    try {
        // Built only for its check against the server's origin. An address it throws on is
        // reported as an error and, having been taken already, is not tried again.
        ChatLink(address, m_workspace.api().origin());
    } catch (...) {
        m_workspace.alerts().report(std::current_exception());
        return;
    }
    setSheet(Sheet::openLink(address));
}

void ClientView::viewSessions(const QString& device)
{
    // Each narrowing is replaced, so a project or a query left from before cannot hide the
    // device's sessions.
    setSheet(std::nullopt);
    setProject(std::nullopt);
    setDeviceFilter(device);
    m_workspace.chatList().setFilter(QStringLiteral("Voda"));
    m_workspace.chatList().setQuery(QString());
}

void ClientView::newChat()
{
    setSheet(Sheet::newChat(m_project));
}

bool ClientView::covered() const
{
    const std::optional<QString>& selected = m_workspace.openChat().selected();
    // The first test matters: with no chat selected, an absent selection would equal an absent
    // sheet id and count as covered.
    return selected && (selected == m_sheets.transfersOpen() || selected == m_sheets.toolsOpen());
}

bool ClientView::modal() const
{
    return m_sheet.has_value() || covered();
}

void ClientView::setDeletion(std::optional<Record> chat)
{
    if (m_deletion == chat)
        return;
    m_deletion = std::move(chat);
    Q_EMIT deletionChanged();
}

QString ClientView::deletionMessage(const Record& chat)
{
    return composed(QStringLiteral("Delete \u201C%1\u201D and any workspace files owned by this "
                                   "chat? This cannot be undone."),
                    {chat.title()});
}

void ClientView::confirmDeletion()
{
    // Copied before the next line clears m_deletion. A second call finds nothing there and deletes
    // nothing.
    const std::optional<Record> chat = m_deletion;
    setDeletion(std::nullopt);
    if (chat && m_alive)
        runDetached(m_workspace.chatList().deleteChat(*chat), QStringLiteral("Deleting a chat"));
}

void ClientView::setLogoutPrompt(bool logoutPrompt)
{
    if (m_logoutPrompt == logoutPrompt)
        return;
    m_logoutPrompt = logoutPrompt;
    Q_EMIT logoutPromptChanged();
}

void ClientView::confirmLogout()
{
    setLogoutPrompt(false);
    // Called last, with nothing of the view touched afterwards, since signing out can bring the
    // view itself to an end.
    if (m_logout)
        m_logout();
}

void ClientView::dismissError()
{
    if (m_alive)
        m_workspace.alerts().dismissError();
}

void ClientView::refresh()
{
    if (m_alive)
        runDetached(m_workspace.chatList().refresh(),
                    QStringLiteral("Reloading the account's lists"));
}

// A notice whose chat is not in the list yields nothing. The constructor emits noticeChanged() for
// list changes too, so the bar can appear once the chat is listed.
std::optional<Record> ClientView::noticeChat() const
{
    if (!m_workspace.alerts().notice() || !m_workspace.alerts().noticeChat())
        return std::nullopt;
    for (const Record& chat : m_workspace.chatList().chats())
        if (chat.id() == *m_workspace.alerts().noticeChat())
            return chat;
    return std::nullopt;
}

std::optional<ChatNotice> ClientView::notice() const
{
    if (!noticeChat())
        return std::nullopt;
    return m_workspace.alerts().notice();
}

void ClientView::openNotice()
{
    // Looked up before the notice is dismissed, because noticeChat() answers nothing without one.
    const std::optional<Record> chat = noticeChat();
    dismissNotice();
    if (chat)
        finish(*chat);
}

void ClientView::dismissNotice()
{
    if (m_workspace.alerts().notice())
        m_workspace.alerts().dismissNotice();
}

void ClientView::setProject(std::optional<QString> project)
{
    if (m_project == project)
        return;
    m_project = std::move(project);
    Q_EMIT projectChanged();
}

void ClientView::setDeviceFilter(std::optional<QString> deviceFilter)
{
    if (m_deviceFilter == deviceFilter)
        return;
    m_deviceFilter = std::move(deviceFilter);
    Q_EMIT deviceFilterChanged();
}

void ClientView::showAll()
{
    setProject(std::nullopt);
    setDeviceFilter(std::nullopt);
    m_workspace.chatList().setFilter(all());
    m_workspace.chatList().setQuery(QString());
}

// Unlike showAll(), this leaves the query alone, so a typed search stays in force.
void ClientView::showVoda()
{
    setDeviceFilter(std::nullopt);
    setProject(std::nullopt);
    m_workspace.chatList().setFilter(QStringLiteral("Voda"));
}

void ClientView::chooseProject(const QString& project)
{
    setProject(project);
    setDeviceFilter(std::nullopt);
    m_workspace.chatList().setFilter(all());
    m_workspace.chatList().setQuery(QString());
}

int ClientView::onlineComputers() const
{
    int online = 0;
    for (const Record& device : m_workspace.chatList().devices())
        online += device.flag(QStringLiteral("online")) ? 1 : 0;
    return online;
}

void ClientView::openThisMac()
{
    if (m_openWindow)
        m_openWindow(QStringLiteral("this-mac"));
}

void ClientView::setProjectsOpen(bool open)
{
    // Stored even when the state shown is the same: with nothing stored the section is restored
    // open, and setting it open then still records the choice.
    if (m_alive)
        m_workspace.preferences().setValue(projectsKey(), open);
    if (m_projectsOpen == open)
        return;
    m_projectsOpen = open;
    Q_EMIT projectsOpenChanged();
}

// The stored states are found by this exact text; changing its form would put every account back
// to the default.
QString ClientView::projectsKey() const
{
    return QStringLiteral("sidebar.projects.") + m_workspace.api().origin().text() +
           QLatin1Char('.') + m_workspace.account().id();
}

void ClientView::restoreProjectsOpen()
{
    const QVariant stored = m_workspace.preferences().value(projectsKey());
    // The settings file hands a stored Boolean back as its text.
    const bool isBool =
        stored.typeId() == QMetaType::Bool ||
        (stored.typeId() == QMetaType::QString && (stored.toString() == QLatin1String("true") ||
                                                   stored.toString() == QLatin1String("false")));
    // Anything but a Boolean or the two words counts as open: "false" closes the section, while a
    // missing value or "0" opens it. The default is not written back.
    const bool open = isBool ? stored.toBool() : true;
    if (m_projectsOpen == open)
        return;
    m_projectsOpen = open;
    Q_EMIT projectsOpenChanged();
}
