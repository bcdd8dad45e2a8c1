/*
 * Keeps the state behind a chat's tools sheet: the latest answer about the chat, its goal, its
 * workers and the question awaiting confirmation. A command passes through request, which prepares
 * the change and opens the question, then confirm, then perform, which sends it and reads
 * everything again. Each change of state emits changed. Reads and commands are coroutines during
 * which the view may be deleted, so they check for that after each wait.
 */
#include "app/chattools/ChatToolsView.h"

#include "app/kit/ErrorText.h"
#include "app/kit/Fetched.h"
#include "client/actions/ChatRequest.h"
#include "client/actions/TypedNumber.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

QString chatKey()
{
    return QStringLiteral("chat");
}

QString agentsKey()
{
    return QStringLiteral("agents");
}

QString chatIdKey()
{
    return QStringLiteral("chatId");
}

QString revisionKey()
{
    return QStringLiteral("historyRevision");
}

// Any other status counts as unfinished, an empty one included.
bool finished(const QString& status)
{
    return status == QLatin1String("complete") || status == QLatin1String("cancelled");
}

} // namespace

// The key is made at once, so a regenerate command has one before the first load.
ChatToolsView::ChatToolsView(ChatToolsRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_regenerationKey(TextRules::newUuid())
{}

// An unchanged value emits nothing, so a field that is refilled on changed cannot start an endless
// round. The two setters below do the same.
void ChatToolsView::setObjective(const QString& objective)
{
    if (objective == m_objective)
        return;
    m_objective = objective;
    Q_EMIT changed();
}

void ChatToolsView::setBudget(const QString& budget)
{
    if (budget == m_budget)
        return;
    m_budget = budget;
    Q_EMIT changed();
}

void ChatToolsView::setTurns(const QString& turns)
{
    if (turns == m_turns)
        return;
    m_turns = turns;
    Q_EMIT changed();
}

bool ChatToolsView::showsRegenerate() const
{
    return m_response.object(QStringLiteral("regenerate")).flag(QStringLiteral("available"));
}

// Every condition must hold: an agent chat that is neither Voda nor managed and has no agent
// profile or parent chat.
bool ChatToolsView::showsGoal() const
{
    const Record chat = chatRecord();
    return chat.text(QStringLiteral("mode")) == QLatin1String("agent") && !chat.isVoda() &&
           !chat.managed() && chat.text(QStringLiteral("agentProfileId")).isEmpty() &&
           chat.text(QStringLiteral("parentChatId")).isEmpty();
}

Record ChatToolsView::goal() const
{
    return m_response.object(QStringLiteral("goal"));
}

bool ChatToolsView::hasGoal() const
{
    return !goal().text(QStringLiteral("id")).isEmpty();
}

// hasGoal is needed because a missing goal has an empty status, which finished would not count as
// ended.
bool ChatToolsView::goalUnfinished() const
{
    return hasGoal() && !finished(goal().text(QStringLiteral("status")));
}

bool ChatToolsView::goalActive() const
{
    return goal().text(QStringLiteral("status")) == QLatin1String("active");
}

// Missing counts show as 0: 1200 tokens used and no turns recorded gives "1200 tokens · 0 turns".
QString ChatToolsView::usage() const
{
    const Record shown = goal();
    return QString::number(shown.number(QStringLiteral("tokensUsed")).value_or(0)) +
           QStringLiteral(" tokens \u00B7 ") +
           QString::number(shown.number(QStringLiteral("turns")).value_or(0)) +
           QStringLiteral(" turns");
}

// Nothing is sent here. The change is built before the question opens, so a command that refuses
// its input by throwing shows a problem and opens no question.
void ChatToolsView::request(const ChatCommand& command, const QString& confirmation)
{
    try {
        m_pending = command.change(m_response, chatId());
    } catch (...) {
        m_problem = errorText(std::current_exception());
        Q_EMIT changed();
        return;
    }
    m_confirmation = confirmation;
    m_confirming = true;
    Q_EMIT changed();
}

void ChatToolsView::requestRegenerate()
{
    // The same key is used until load sees another history revision, so repeated requests on an
    // unchanged history carry an identical key.
    request(ChatCommand::regenerate(m_regenerationKey),
            QStringLiteral(
                "Replace the latest answer with a new response? This runs the model again."));
}

void ChatToolsView::requestStart()
{
    // What is no number counts as 0, which the command refuses.
    const qint64 tokens = typedNumber(m_budget).value_or(0);
    const qint64 turns = typedNumber(m_turns).value_or(0);
    // The question quotes the limits as typed, while the command gets the parsed numbers.
    request(ChatCommand::start(m_objective, tokens, turns),
            QStringLiteral("Start this goal with a limit of ") + m_budget +
                QStringLiteral(" tokens and ") + m_turns + QStringLiteral(" turns?"));
}

void ChatToolsView::requestPause()
{
    request(ChatCommand::pause(), QStringLiteral("Pause this goal?"));
}

void ChatToolsView::requestResume()
{
    request(ChatCommand::resume(), QStringLiteral("Resume work on this goal?"));
}

void ChatToolsView::requestCancel()
{
    request(ChatCommand::cancel(), QStringLiteral("Cancel this goal and stop the run?"));
}

void ChatToolsView::dismissConfirmation()
{
    if (!m_confirming)
        return;
    m_confirming = false;
    Q_EMIT changed();
}

void ChatToolsView::confirm()
{
    // The question closes in either case; with nothing pending, or while another command runs,
    // nothing is sent.
    m_confirming = false;
    if (!m_pending || m_busy) {
        Q_EMIT changed();
        return;
    }
    runDetached(perform(*m_pending), QStringLiteral("sending a chat command"));
}

void ChatToolsView::openPortal()
{
    const Record& chat = m_context.chat;
    m_portal =
        ServerPage(chat.isVoda() ? ServerPage::Kind::VodaChat : ServerPage::Kind::Chat, chat.id());
    Q_EMIT changed();
}

// Reading again picks up what was changed on the server page meanwhile.
void ChatToolsView::closePortal()
{
    m_portal.reset();
    Q_EMIT changed();
    startLoad();
}

void ChatToolsView::startLoad()
{
    runDetached(load(), QStringLiteral("reading a chat's tools"));
}

QCoro::Task<void> ChatToolsView::load()
{
    // Numbers this read. If read 5 starts while read 4 is waiting, m_loads is 5 when 4 resumes, so
    // 4 stops without touching the state.
    const quint64 number = ++m_loads;
    const QPointer<ChatToolsView> self(this);
    // The copy keeps the client alive during the waits even if the view is deleted.
    const std::shared_ptr<VudiAPI> api = m_context.api;
    const QString id = chatId();
    const std::function<Change()> latest = [id] {
        return ChatRequest::latest(id);
    };
    const Fetched read = co_await fetch(latest, api);
    // Only the newest read writes; an older one that ends later leaves the sheet alone.
    if (!self || number != m_loads)
        co_return;
    if (read.failure) {
        m_problem = read.failure;
        Q_EMIT changed();
        co_return;
    }
    const Record& answer = read.answer;
    // Compared before m_response is replaced. A revision going from 7 to 8 renews the key, 7 to 7
    // keeps it, and two missing revisions count as equal.
    const std::optional<qint64> before = chatRecord().number(revisionKey());
    const std::optional<qint64> after = answer.object(chatKey()).number(revisionKey());
    if (before != after)
        m_regenerationKey = TextRules::newUuid();
    m_response = answer;
    m_problem.reset();
    // Old workers are dropped before the second read, so none remain if it fails. The signal shows
    // the chat's part without waiting for them, and a Voda chat ends here.
    m_workers.clear();
    Q_EMIT changed();
    if (m_context.chat.isVoda())
        co_return;

    const std::function<Change()> workers = [id] {
        return ChatRequest::agents(id);
    };
    const Fetched agents = co_await fetch(workers, api);
    if (!self || number != m_loads)
        co_return;
    // A failure here leaves the chat's part from the first read in place.
    if (agents.failure) {
        m_problem = agents.failure;
        Q_EMIT changed();
        co_return;
    }
    for (const Record& worker : agents.answer.records(agentsKey()))
        if (!worker.text(chatIdKey()).isEmpty())
            m_workers.append(worker);
    Q_EMIT changed();
}

// m_busy stays set from the sending to the end of both reloads, so a second command cannot start
// between them. Each way out that still has a view clears it.
QCoro::Task<void> ChatToolsView::perform(Change change)
{
    if (m_busy)
        co_return;
    m_busy = true;
    Q_EMIT changed();
    const QPointer<ChatToolsView> self(this);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    const Fetched sent = co_await fetch(change, api);
    if (!self)
        co_return;
    // The typed objective is kept on failure, so it can be sent again.
    if (sent.failure) {
        m_problem = sent.failure;
        m_busy = false;
        Q_EMIT changed();
        co_return;
    }
    m_objective.clear();
    Q_EMIT changed();
    const QString id = chatId();
    if (m_context.reloadChat) {
        // Copied into the coroutine, so the function outlives the view if that is deleted during
        // the wait.
        const std::function<QCoro::Task<void>(QString)> reloadChat = m_context.reloadChat;
        co_await reloadChat(id);
        if (!self)
            co_return;
    }
    // load puts its own failures into m_problem, so m_busy is cleared below whether or not the
    // read worked.
    co_await load();
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT changed();
}
