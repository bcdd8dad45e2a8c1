/*
 * Holds the state of one conversation screen and turns changes in the workspace into signals for
 * its widgets. The four shared parts report what changed; the handlers refresh the kept chat
 * record, timeline summary and search matches first and then emit changed, so listeners read
 * current values. Questions such as lower(), stale() or readOnlyReason() are worked out on each
 * call from that record and the shared parts. Setters for the screen's own state, such as follow,
 * search and pending choice, do nothing when the value is the same, which keeps repeated calls
 * from causing repeated redraws.
 */
#include "app/conversation/ConversationView.h"

#include "app/conversation/ChatSheets.h"

#include "app/workspace/ChatList.h"
#include "app/workspace/Delivery.h"
#include "app/workspace/Drafts.h"
#include "app/workspace/OpenChat.h"
#include "client/api/JsonInteger.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"
#include "client/conversation/Controller.h"
#include "client/text/TextRules.h"

#include <QJsonObject>

namespace {

// Composer::keepDraft() reads the same field in the same way, so the revision it stores equals
// this one and stale() turns false.
std::optional<qint64> controllerRevision(const Record& chat)
{
    return jsonInteger(chat.execution().fields().value(QStringLiteral("controllerRevision")));
}

QString controllerId(const Record& chat)
{
    return chat.execution().object(QStringLiteral("controller")).text(QStringLiteral("id"));
}

} // namespace

ConversationView::ConversationView(ChatParts parts, ChatSheets& sheets, QString chatId,
                                   QObject* parent)
    : QObject(parent), m_parts(parts), m_sheets(sheets), m_chatId(std::move(chatId))
{
    // Both are read before the connections, so the first notice from the workspace is compared
    // with real values.
    readChat();
    readTimeline();
    connect(&m_parts.chatList, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes & ChatList::Chats)
            readChat();
        if (changes &
            (ChatList::Chats | ChatList::Devices | ChatList::Folders | ChatList::VodaEnabled))
            Q_EMIT changed();
    });
    connect(&m_parts.openChat, &OpenChat::changed, this, [this](OpenChat::Changes changes) {
        bool shown = false;
        if (changes & OpenChat::Timeline) {
            // Both readers must run, as each updates what it keeps. The matches are read into a
            // variable and readTimeline() stands first in the next line; the other way round, ||
            // would skip it whenever the matches had changed.
            const bool matches = readMatches();
            shown = readTimeline() || matches;
        }
        // A timeline change that leaves the running flag, the questions, the presence of earlier
        // messages and the matches as they were emits nothing here.
        if (shown || (changes & (OpenChat::Connected | OpenChat::NetworkPath | OpenChat::Status |
                                 OpenChat::Busy | OpenChat::HistoryLoading)))
            Q_EMIT changed();
    });
    connect(&m_parts.delivery, &Delivery::changed, this, [this](Delivery::Changes changes) {
        if (changes & Delivery::Sending)
            Q_EMIT changed();
    });
    connect(&m_parts.drafts, &Drafts::changed, this, [this](Drafts::Changes changes) {
        if (changes & (Drafts::Entries | Drafts::ComposerEpoch))
            Q_EMIT changed();
    });
}

// A chat that has dropped out of the list keeps its last known record. If it has not been seen
// yet, a record with just the id stands in, so calls that pass the chat on still name the right
// one.
void ConversationView::readChat()
{
    for (const Record& listed : m_parts.chatList.chats()) {
        if (listed.id() == m_chatId) {
            m_chat = listed;
            return;
        }
    }
    if (m_chat.isEmpty())
        m_chat = Record(QJsonObject{{QStringLiteral("id"), m_chatId}});
}

QString ConversationView::title() const
{
    return m_chat.title();
}

PromptDraft ConversationView::draft() const
{
    return m_parts.drafts.entries().value(m_chatId, PromptDraft());
}

bool ConversationView::mine() const
{
    return m_parts.controller.owns(m_chat.execution().object(QStringLiteral("controller")));
}

// Tells whether the draft was written under another controller revision: a draft at 4 is stale
// when the chat is at 5. Two missing revisions count as equal, while a draft without one is stale
// against a chat that has one. An empty draft has nothing to protect.
bool ConversationView::stale() const
{
    if (!m_chat.isVoda())
        return false;
    const PromptDraft current = draft();
    return !current.empty() && current.revision != controllerRevision(m_chat);
}

// True while a message is being posted or its fate is still open, so new content has to wait
// behind it.
bool ConversationView::holding() const
{
    const PromptDraft current = draft();
    return m_parts.delivery.sending().contains(m_chatId) || current.attempt.has_value() ||
           current.unresolved.has_value();
}

// Gives the first reason that applies, and each later test builds on the earlier ones: the folder
// is asked about once the computer is known to be online, and controller support after both. The
// last sentence is what remains when no test matches.
QString ConversationView::readOnlyReason() const
{
    if (m_chat.managed())
        return tr("This conversation is managed by its task.");
    if (m_chat.archived())
        return tr("Archived Voda session");
    // Computers, folders and their control only exist for Voda sessions.
    if (m_chat.isVoda()) {
        const std::optional<Record> device = m_parts.chatList.device(m_chat);
        if (!device || !device->flag(QStringLiteral("online")))
            return tr("Computer offline. Reconnect it to continue.");
        const std::optional<Record> folder = m_parts.chatList.folder(m_chat);
        if (!folder || !folder->flag(QStringLiteral("appControl")))
            return tr("Turn on App control in this folder on the computer.");
        if (!m_parts.controller.supports(device))
            return tr("Apple control requires an updated server and Voda companion.");
    }
    if (!controllerId(m_chat).isEmpty() && !mine())
        return tr("Take control to send a message.");
    return tr("Waiting for the Voda session to reconnect.");
}

QUrl ConversationView::webLink() const
{
    QUrl link = m_parts.api.origin().url();
    // The id is encoded first, so "a/b" becomes "a%2Fb" and stays one path segment. StrictMode
    // takes the path as already encoded; the default mode would encode the percent sign again and
    // give "a%252Fb".
    link.setPath(QStringLiteral("/c/") + QString::fromLatin1(QUrl::toPercentEncoding(m_chatId)),
                 QUrl::StrictMode);
    return link;
}

bool ConversationView::showsVodaBar() const
{
    return m_chat.isVoda();
}

// No line when both the link and the chat's connection are up. A link that is up without the
// connection means reconnecting; without the link it is offline, whatever the connection says.
std::optional<ConversationView::ConnectionLine> ConversationView::connectionLine() const
{
    const Link& link = m_parts.openChat.link();
    if (link.online() && m_parts.openChat.connected())
        return std::nullopt;
    if (link.online())
        return ConnectionLine{tr("Reconnecting\u2026"),
                              QStringLiteral("arrow.triangle.2.circlepath")};
    return ConnectionLine{tr("Offline"), QStringLiteral("wifi.slash")};
}

// Questions come before the composer and do not depend on who holds control. The composer needs a
// chat with no controller or with this one; a chat controlled from elsewhere gets the notice,
// which readOnlyReason() can explain.
ConversationView::Lower ConversationView::lower() const
{
    const bool drivable = !m_chat.managed() && m_parts.chatList.canControl(m_chat);
    if (drivable && !m_parts.openChat.timeline().questions().isEmpty())
        return Lower::Question;
    if (drivable && (controllerId(m_chat).isEmpty() || mine()))
        return Lower::Composer;
    return Lower::Notice;
}

Record ConversationView::question() const
{
    if (lower() != Lower::Question)
        return {};
    // first() needs a list that is not empty, which lower() has just established.
    return m_parts.openChat.timeline().questions().first();
}

QString ConversationView::status() const
{
    return m_parts.openChat.status();
}

// Either source is enough, so the chat counts as running when the timeline and the listed record
// disagree.
bool ConversationView::running() const
{
    return m_parts.openChat.timeline().running() ||
           m_chat.text(QStringLiteral("status")) == QLatin1String("running");
}

bool ConversationView::showsStop() const
{
    return running() && !m_chat.managed() && m_parts.chatList.canControl(m_chat);
}

bool ConversationView::stopEnabled() const
{
    return !m_parts.openChat.busy();
}

bool ConversationView::showsFilesAndChanges() const
{
    return m_chat.isVoda();
}

QString ConversationView::model() const
{
    return m_chat.text(QStringLiteral("model"));
}

QString ConversationView::harness() const
{
    return m_chat.text(QStringLiteral("harness")).toUpper();
}

bool ConversationView::showsChatSettings() const
{
    return !m_chat.managed() && m_parts.chatList.canControl(m_chat);
}

bool ConversationView::showsFilesAndTransfers() const
{
    return m_chat.isVoda() || m_chat.text(QStringLiteral("mode")) == QLatin1String("agent");
}

QString ConversationView::toolsTitle() const
{
    return m_chat.isVoda() ? tr("Full Voda session") : tr("Workspace, goals and tools");
}

void ConversationView::stop()
{
    runDetached(m_parts.openChat.action(m_chat, QStringLiteral("abort"), QJsonObject()),
                QStringLiteral("stop the chat"));
}

void ConversationView::reload()
{
    runDetached(m_parts.openChat.load(m_chatId, false), QStringLiteral("reload the chat"));
}

void ConversationView::openChatSettings()
{
    Q_EMIT settingsRequested();
}

void ConversationView::openChatTools()
{
    Q_EMIT chatToolsRequested();
}

void ConversationView::openInspector()
{
    Q_EMIT inspectorRequested();
}

void ConversationView::openFilesAndTransfers()
{
    m_sheets.setTransfersOpen(m_chatId);
}

void ConversationView::openTools()
{
    m_sheets.setToolsOpen(m_chatId);
}

void ConversationView::findInConversation()
{
    setFinding(true);
    setFollow(false);
}

void ConversationView::closeTools()
{
    // The open sheet is shared state and may by now belong to another chat, which must not be
    // closed from here. The reload below happens in either case.
    if (m_sheets.toolsOpen() == m_chatId)
        m_sheets.setToolsOpen(std::nullopt);
    reload();
}

void ConversationView::closeTransfers()
{
    if (m_sheets.transfersOpen() == m_chatId)
        m_sheets.setTransfersOpen(std::nullopt);
}

void ConversationView::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    // The matches are replaced before the first signal, so a listener to queryChanged already
    // finds the new list. The last match is then selected.
    m_matches = m_parts.openChat.timeline().matches(m_query);
    Q_EMIT queryChanged();
    setMatchID(m_matches.isEmpty() ? std::nullopt : std::optional<QString>(m_matches.last()));
    Q_EMIT changed();
}

// Keeps the selected match while it is still in the list: with b selected, [a, b] growing to [x,
// a, b] stays on b. Otherwise the last match is taken, or none if the list is empty.
bool ConversationView::readMatches()
{
    QStringList now = m_parts.openChat.timeline().matches(m_query);
    if (now == m_matches)
        return false;
    m_matches = std::move(now);
    if (!m_matchID || !m_matches.contains(*m_matchID))
        setMatchID(m_matches.isEmpty() ? std::nullopt : std::optional<QString>(m_matches.last()));
    return true;
}

// Reduces the timeline to the few facts the screen depends on and tells whether they differ from
// the last reading.
bool ConversationView::readTimeline()
{
    const Transcript& timeline = m_parts.openChat.timeline();
    TimelineShown now{timeline.running(), timeline.questions(), timeline.before().has_value()};
    if (now == m_timelineShown)
        return false;
    m_timelineShown = std::move(now);
    return true;
}

void ConversationView::setFollow(bool follow)
{
    if (follow == m_follow)
        return;
    m_follow = follow;
    Q_EMIT followChanged();
    Q_EMIT changed();
}

void ConversationView::setPreview(std::optional<DraftFile> preview)
{
    if (preview == m_preview)
        return;
    m_preview = std::move(preview);
    Q_EMIT previewChanged();
}

void ConversationView::setFinding(bool finding)
{
    if (finding == m_finding)
        return;
    m_finding = finding;
    Q_EMIT findingChanged();
    Q_EMIT changed();
}

void ConversationView::setMatchID(std::optional<QString> matchID)
{
    if (matchID == m_matchID)
        return;
    m_matchID = std::move(matchID);
    Q_EMIT matchIDChanged();
    Q_EMIT changed();
}

void ConversationView::move(int step, const QStringList& matches)
{
    if (matches.isEmpty())
        return;
    const qsizetype count = matches.size();
    // With no selection, or one missing from the list, indexOf() gives no usable place and
    // counting starts at 0, so a step of 1 lands on the second match.
    const qsizetype index = m_matchID ? std::max<qsizetype>(matches.indexOf(*m_matchID), 0) : 0;
    // Wraps round at both ends. The remainder of a negative number is negative in C++, hence the
    // added count: with 3 matches, index 0 and step -1 give (-1 + 3) % 3 = 2, the last one.
    setMatchID(matches.at(((index + step) % count + count) % count));
}

void ConversationView::closeSearch()
{
    setFinding(false);
    setQuery(QString());
    // setQuery() returns early when the query was already empty, so the selection is cleared on
    // its own.
    setMatchID(std::nullopt);
}

void ConversationView::loadEarlier()
{
    setFollow(false);
    runDetached(m_parts.openChat.load(m_chatId, true), QStringLiteral("load earlier messages"));
}

void ConversationView::searchEarlier()
{
    runDetached(m_parts.openChat.load(m_chatId, true), QStringLiteral("search earlier messages"));
}

// While a message is held the text is queued behind it without asking. Otherwise a draft that
// already has text needs a decision, kept as the pending choice until appendChoice(),
// replaceChoice() or dismissChoice() settles it; a blank draft takes the text at once.
void ConversationView::choose(const QString& text)
{
    if (holding()) {
        queue(text, false);
        return;
    }
    if (!TextRules::trimmed(draft().text).isEmpty()) {
        setChoice(text);
        return;
    }
    queue(text, false);
}

void ConversationView::appendChoice()
{
    // The exchange clears the choice before the signal goes out, so listeners find none pending
    // and a second call does nothing.
    if (const std::optional<QString> text = std::exchange(m_choice, std::nullopt)) {
        Q_EMIT choiceChanged();
        queue(*text, false);
    }
}

void ConversationView::replaceChoice()
{
    if (const std::optional<QString> text = std::exchange(m_choice, std::nullopt)) {
        Q_EMIT choiceChanged();
        // A send that began while the dialog was open keeps its text; the choice follows it.
        queue(*text, !holding());
    }
}

void ConversationView::dismissChoice()
{
    setChoice(std::nullopt);
}

void ConversationView::setChoice(std::optional<QString> choice)
{
    if (choice == m_choice)
        return;
    m_choice = std::move(choice);
    Q_EMIT choiceChanged();
}

void ConversationView::queue(const QString& text, bool replace)
{
    m_parts.drafts.queue(m_chat, text, {}, replace);
}
