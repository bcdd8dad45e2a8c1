/*
 * Turns a chat command into one POST, checked against a read of the chat. The factories only store
 * their arguments; nothing is validated before change() gets the record and the id that the screen
 * expects. change() settles what all kinds share, namely the chat's identity, its eligibility and
 * whether it is running, then hands over to regenerateChange() or goalChange(). Those two hold the
 * conditions of their own kind and build the body from the record and the stored arguments.
 */
#include "client/actions/ChatCommand.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

using ActionKit::require;

namespace {

// Compared with TextRules::graphemeCount() of the trimmed objective, not with QString::size().
constexpr qsizetype maxObjective = 8'000;
constexpr qint64 maxTurns = 1'000'000;
// Above the 32-bit range (4,294,967,295 unsigned), so token counts must stay qint64 all the way.
constexpr qint64 maxTokens = 5'000'000'000;

// Another status, an empty one included, counts as unfinished: such a goal blocks a new start but
// can still be paused, resumed or cancelled.
bool finished(const Record& goal)
{
    const QString status = goal.text(QStringLiteral("status"));
    return status == QLatin1String("complete") || status == QLatin1String("cancelled");
}

} // namespace

ChatCommand ChatCommand::start(QString objective, qint64 tokens, qint64 turns)
{
    return ChatCommand(Kind::Start, std::move(objective), tokens, turns);
}

ChatCommand ChatCommand::regenerate(QString requestKey)
{
    return ChatCommand(Kind::Regenerate, std::move(requestKey));
}

ChatCommand ChatCommand::pause()
{
    return ChatCommand(Kind::Pause);
}

ChatCommand ChatCommand::resume()
{
    return ChatCommand(Kind::Resume);
}

ChatCommand ChatCommand::cancel()
{
    return ChatCommand(Kind::Cancel);
}

Change ChatCommand::change(const Record& read, const QString& expected) const
{
    const QString ineligible = QStringLiteral("Select an eligible server conversation.");
    const QString id = ActionKit::uuidSegment(expected, ineligible);
    const Record chat = read.object(QStringLiteral("chat"));
    // The path is built from `expected`, while eligibility is judged from the record, so both must
    // mean the same chat.
    require(chat.id() == id, ineligible);
    require(!chat.isVoda(), ineligible);
    require(!chat.managed(), ineligible);

    const QString base = QStringLiteral("/api/chats/") + id;
    // Either sign is enough: with the run's flag unset but the chat's status "running", the chat
    // still counts as running.
    const bool running =
        ActionKit::isTrue(read.object(QStringLiteral("run")), QStringLiteral("running")) ||
        chat.text(QStringLiteral("status")) == QLatin1String("running");
    if (m_kind == Kind::Regenerate)
        return regenerateChange(read, base, running);
    return goalChange(read, base, expected, running);
}

Change ChatCommand::regenerateChange(const Record& read, const QString& base, bool running) const
{
    const QString stale =
        QStringLiteral("The latest answer can\u2019t be regenerated. Reload the conversation.");
    const Record offer = read.object(QStringLiteral("regenerate"));
    const QString entryId = offer.text(QStringLiteral("entryId"));
    const std::optional<qint64> revision = ActionKit::wholeNumber(
        read.object(QStringLiteral("chat")), QStringLiteral("historyRevision"));
    require(!running, stale);
    require(ActionKit::isTrue(offer, QStringLiteral("available")), stale);
    require(!entryId.isEmpty(), stale);
    // Revision 0 is valid, a missing one is not. This has to come before the dereference in the
    // body below.
    require(revision && *revision >= 0, stale);

    return Change::post(base + QStringLiteral("/regenerate"),
                        QJsonObject{{QStringLiteral("entryId"), entryId},
                                    {QStringLiteral("requestKey"), m_text},
                                    {QStringLiteral("expectedHistoryRevision"), *revision}});
}

Change ChatCommand::goalChange(const Record& read, const QString& base, const QString& expected,
                               bool running) const
{
    const Record chat = read.object(QStringLiteral("chat"));
    require(chat.text(QStringLiteral("mode")) == QLatin1String("agent") &&
                chat.text(QStringLiteral("agentProfileId")).isEmpty() &&
                chat.text(QStringLiteral("parentChatId")).isEmpty(),
            QStringLiteral("Set the goal in a standalone Agent conversation."));

    const Record goal = read.object(QStringLiteral("goal"));
    const QString goalId = goal.id();

    // A start needs a chat with no goal or with a finished one; a goal with an id and the status
    // "paused" refuses it. The trimmed objective is both measured and sent, so one of blanks only
    // is refused as empty. Both limits are inclusive: 1 and 1,000,000 turns pass, 0 and 1,000,001
    // do not.
    if (m_kind == Kind::Start) {
        const QString objective = TextRules::trimmed(m_text);
        const bool allowed = goalId.isEmpty() || finished(goal);
        require(allowed && !running && !objective.isEmpty() &&
                    TextRules::graphemeCount(objective) <= maxObjective && m_turns >= 1 &&
                    m_turns <= maxTurns && m_tokens >= 1 && m_tokens <= maxTokens,
                QStringLiteral("Review the objective and limits, and wait for any active run."));
        return Change::post(base + QStringLiteral("/goal"),
                            QJsonObject{{QStringLiteral("objective"), objective},
                                        {QStringLiteral("turnLimit"), m_turns},
                                        {QStringLiteral("tokenBudget"), m_tokens}});
    }

    // The other kinds act on an existing goal, which must belong to the chat on the screen. A
    // running chat is no obstacle to pause or cancel; only resume adds that condition.
    require(!goalId.isEmpty() && !finished(goal) && TextRules::isUuid(goalId) &&
                goal.text(QStringLiteral("chatId")) == expected,
            QStringLiteral("The goal is no longer active."));
    if (m_kind == Kind::Resume)
        require(!running, QStringLiteral("Refresh this goal before continuing."));

    // Start has returned above and change() sends Regenerate elsewhere, so the last branch stands
    // for Cancel alone. A new kind would fall into it unless it gets a branch here.
    const QString word = m_kind == Kind::Pause    ? QStringLiteral("pause")
                         : m_kind == Kind::Resume ? QStringLiteral("resume")
                                                  : QStringLiteral("cancel");
    return Change::post(base + QStringLiteral("/goal/") + word,
                        QJsonObject{{QStringLiteral("goalId"), goalId}});
}
