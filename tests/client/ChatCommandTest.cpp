/*
 * Pins which chat states let a ChatCommand become a request and which sentence refuses the others.
 * Most rows start from chatRead, a state in which regeneration is allowed, and change one key, so
 * a refusal can be traced to that key. The helpers regenerate, start and step wrap a command and a
 * read answer into a callable for the case tables, while regenerated, goalSet and goalStep build
 * the request expected back. The last test covers archiveChange, which works from a session record
 * without a ChatCommand.
 */
#include "client/actions/ChatCommand.h"
#include "client/actions/ArchiveChange.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

// Lower case here and upper case in goalId: the rows show that both forms pass as UUIDs and are
// sent as written. The definitions keep this order because base is built from chatId during static
// initialisation.
const QString chatId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString goalId = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
const QString base = QStringLiteral("/api/chats/") + chatId;

// These sentences are compared exactly with the thrown message, including the typographic
// apostrophe in cannotRegenerate. Where several rules fail at once, the sentence shows which rule
// was checked first.
const Refusal ineligible{QStringLiteral("Select an eligible server conversation.")};
const Refusal cannotRegenerate{
    QStringLiteral("The latest answer can\u2019t be regenerated. Reload the conversation.")};
const Refusal notStandalone{QStringLiteral("Set the goal in a standalone Agent conversation.")};
const Refusal review{
    QStringLiteral("Review the objective and limits, and wait for any active run.")};
const Refusal inactive{QStringLiteral("The goal is no longer active.")};
const Refusal refreshGoal{QStringLiteral("Refresh this goal before continuing.")};

// A shallow merge: a key in extra replaces the whole value in object, nested objects included. The
// first parameter is taken by value, so the caller's object stays unchanged.
QJsonObject merged(QJsonObject object, const QJsonObject& extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The answer of reading an idle standalone agent chat that offers regeneration; `chat` and
// `rest` replace its keys.
Record chatRead(const QJsonObject& chat = {}, const QJsonObject& rest = {})
{
    // The two arguments act at different depths: chat replaces single keys inside the chat object,
    // whereas rest replaces whole top-level entries. Passing {"regenerate": {"available": true}}
    // as rest therefore also drops the default entryId, which is what the "no entry id" row relies
    // on.
    const QJsonObject plain{{QStringLiteral("id"), chatId},
                            {QStringLiteral("mode"), QStringLiteral("agent")},
                            {QStringLiteral("status"), QStringLiteral("idle")},
                            {QStringLiteral("historyRevision"), 7}};
    return Record(
        merged(QJsonObject{{QStringLiteral("chat"), merged(plain, chat)},
                           {QStringLiteral("run"), QJsonObject{{QStringLiteral("running"), false}}},
                           {QStringLiteral("regenerate"),
                            json(R"({"available": true, "entryId": "e-9"})")}},
               rest));
}

// The result is wrapped in a "goal" key, so it belongs in the rest argument of chatRead, beside
// "chat" and "run". The defaults describe a goal that belongs to the chat under test; rows
// override the id or the owner to break that link.
QJsonObject goal(const QString& status, const QString& id = goalId, const QString& chat = chatId)
{
    return QJsonObject{{QStringLiteral("goal"), QJsonObject{{QStringLiteral("id"), id},
                                                            {QStringLiteral("status"), status},
                                                            {QStringLiteral("chatId"), chat}}}};
}

// An active run can show in two places. This one replaces the top-level run entry and goes in
// rest; statusRunning changes the chat's own status and goes in the chat argument. Either alone
// must block a command that needs an idle chat.
const QJsonObject running = json(R"({"run": {"running": true}})");
const QJsonObject statusRunning = json(R"({"status": "running"})");

// The defaults match chatRead: entry "e-9" and history revision 7. Changing them there means
// changing them here.
Change regenerated(const QString& key, qint64 revision = 7)
{
    return post(base + QStringLiteral("/regenerate"),
                QJsonObject{{QStringLiteral("entryId"), QStringLiteral("e-9")},
                            {QStringLiteral("requestKey"), key},
                            {QStringLiteral("expectedHistoryRevision"), revision}});
}

// Takes tokens before turns, the same order as start. Both are qint64, so swapped arguments would
// compile without a warning and send the wrong limits.
Change goalSet(const QString& objective, qint64 tokens, qint64 turns)
{
    return post(base + QStringLiteral("/goal"),
                QJsonObject{{QStringLiteral("objective"), objective},
                            {QStringLiteral("turnLimit"), turns},
                            {QStringLiteral("tokenBudget"), tokens}});
}

Change goalStep(const char* word)
{
    return post(base + QStringLiteral("/goal/") + QLatin1String(word),
                QJsonObject{{QStringLiteral("goalId"), goalId}});
}

auto regenerate(const Record& read, QString key = QStringLiteral("K-1"))
{
    // Captures copies, because rows pass temporary records that are gone by the time the table
    // runs. The command is also created inside the callable, so a VudiError from either creating
    // or applying it reaches the catch in gives.
    return [=] {
        return ChatCommand::regenerate(key).change(read, chatId);
    };
}

auto start(const Record& read, QString objective, qint64 tokens = 1000, qint64 turns = 10)
{
    return [=] {
        return ChatCommand::start(objective, tokens, turns).change(read, chatId);
    };
}

// Unlike the two helpers above, this takes a finished command, so creating it happens while the
// table is being built, outside the catch in gives. That suits commands whose arguments are valid.
auto step(ChatCommand command, const Record& read)
{
    return [=] {
        return command.change(read, chatId);
    };
}

TEST(ChatCommandTest, ChecksTheChatBeforeAnyCommand)
{
    // Same UUID as chatId in capitals. The row using it expects a refusal, so the expected id is
    // matched letter for letter.
    const QString upper = chatId.toUpper();
    expectCases({
        {"expected id that is not a UUID, even when the chat matches it",
         [] {
             // Both sides say "chat-1", so the ids agree and the refusal has to come from the UUID
             // check.
             return ChatCommand::pause().change(
                 record(R"({"chat": {"id": "chat-1", "mode": "agent"}})"),
                 QStringLiteral("chat-1"));
         },
         ineligible},
        {"chat id differing only in letter case",
         [=] { return ChatCommand::regenerate(QStringLiteral("K")).change(chatRead(), upper); },
         ineligible},
        {"no chat object", [] { return ChatCommand::cancel().change(Record(), chatId); },
         ineligible},
        {"a Voda session", regenerate(chatRead(json(R"({"execution": {"kind": "device"}})"))),
         ineligible},
        {"driven by a task", regenerate(chatRead(json(R"({"agentTaskId": "t"})"))), ineligible},
        {"driven by a continuous run", regenerate(chatRead(json(R"({"continuousRunId": "r"})"))),
         ineligible},
        {"driven by a work item", regenerate(chatRead(json(R"({"workItemId": "w"})"))), ineligible},
        {"driven by a research run", regenerate(chatRead(json(R"({"researchRunId": "x"})"))),
         ineligible},
        {"eligibility is checked before the goal's own rules",
         step(ChatCommand::pause(), chatRead(json(R"({"mode": "chat", "workItemId": "w"})"))),
         ineligible},
        {"a task id that is not text does not make the chat managed",
         regenerate(chatRead(json(R"({"agentTaskId": 5})"))), regenerated(QStringLiteral("K-1"))},
    });
}

// The offer is read strictly. Available must be a JSON true, not "true" or 1, and the history
// revision must be a whole number from 0 up: 0 passes, while -1, 1.5, true, "7" and null are
// refused. The running flag is read just as strictly with the opposite effect: the text "true"
// does not count as running, so the request is still built.
TEST(ChatCommandTest, RegeneratesOnlyWhatIsOffered)
{
    expectCases({
        {"offered", regenerate(chatRead()), regenerated(QStringLiteral("K-1"))},
        {"the request key is sent unchanged, also when empty", regenerate(chatRead(), QString()),
         regenerated(QString())},
        {"history revision 0", regenerate(chatRead(json(R"({"historyRevision": 0})"))),
         regenerated(QStringLiteral("K-1"), 0)},
        {"a coworker's agent chat can regenerate",
         regenerate(chatRead(json(R"({"agentProfileId": "p"})"))),
         regenerated(QStringLiteral("K-1"))},
        {"run says running", regenerate(chatRead({}, running)), cannotRegenerate},
        {"status says running while the run does not", regenerate(chatRead(statusRunning)),
         cannotRegenerate},
        {"running as text is not running",
         regenerate(chatRead({}, json(R"({"run": {"running": "true"}})"))),
         regenerated(QStringLiteral("K-1"))},
        {"not available",
         regenerate(chatRead({}, json(R"({"regenerate": {"available": false, "entryId": "e"}})"))),
         cannotRegenerate},
        {"available as text",
         regenerate(chatRead({}, json(R"({"regenerate": {"available": "true", "entryId": "e"}})"))),
         cannotRegenerate},
        {"available as 1",
         regenerate(chatRead({}, json(R"({"regenerate": {"available": 1, "entryId": "e"}})"))),
         cannotRegenerate},
        {"no entry id", regenerate(chatRead({}, json(R"({"regenerate": {"available": true}})"))),
         cannotRegenerate},
        {"no history revision", regenerate(chatRead(json(R"({"historyRevision": null})"))),
         cannotRegenerate},
        {"negative history revision", regenerate(chatRead(json(R"({"historyRevision": -1})"))),
         cannotRegenerate},
        {"fractional history revision", regenerate(chatRead(json(R"({"historyRevision": 1.5})"))),
         cannotRegenerate},
        {"history revision as a boolean",
         regenerate(chatRead(json(R"({"historyRevision": true})"))), cannotRegenerate},
        {"history revision as text", regenerate(chatRead(json(R"({"historyRevision": "7"})"))),
         cannotRegenerate},
    });
}

TEST(ChatCommandTest, GoalsNeedAStandaloneAgentChat)
{
    // chatRead carries no goal, so pause, resume and cancel would be refused as inactive if the
    // goal were looked at first. Expecting notStandalone shows that the chat's kind is checked
    // before its goal. The start command has valid limits, so those cannot cause the refusal
    // either.
    for (const ChatCommand& command :
         {ChatCommand::start(QStringLiteral("Go"), 10, 1), ChatCommand::pause(),
          ChatCommand::resume(), ChatCommand::cancel()}) {
        expectCases({
            {"plain chat", step(command, chatRead(json(R"({"mode": "chat"})"))), notStandalone},
            {"mode in another case", step(command, chatRead(json(R"({"mode": "Agent"})"))),
             notStandalone},
            {"a coworker's chat", step(command, chatRead(json(R"({"agentProfileId": "p"})"))),
             notStandalone},
            {"a child chat", step(command, chatRead(json(R"({"parentChatId": "c"})"))),
             notStandalone},
        });
    }
}

TEST(ChatCommandTest, StartsAGoalWithinItsLimits)
{
    const QString longest(8000, QLatin1Char('x'));
    // Each "e" plus U+0301 is two code points but one visible character. 8,000 of them make a
    // string of 16,000 UTF-16 units that must still be accepted, so the limit cannot be checked
    // with QString::size().
    QString composed;
    for (int i = 0; i < 8000; ++i)
        composed += QStringLiteral("e\u0301");
    // Rows sit on both sides of each bound: 1 to 1,000,000 turns, 1 to 5,000,000,000 tokens and up
    // to 8,000 characters. The largest budget is above 4,294,967,295, so a 32-bit value anywhere
    // on the way would change it. An existing goal blocks a new one unless its status is complete
    // or cancelled; an unknown status such as "mystery" blocks too.
    expectCases({
        {"trimmed objective", start(chatRead(), QStringLiteral("  Ship it\n\t")),
         goalSet(QStringLiteral("Ship it"), 1000, 10)},
        {"largest limits, the budget beyond 32 bits",
         start(chatRead(), QStringLiteral("Go"), 5'000'000'000, 1'000'000),
         goalSet(QStringLiteral("Go"), 5'000'000'000, 1'000'000)},
        {"smallest limits", start(chatRead(), QStringLiteral("Go"), 1, 1),
         goalSet(QStringLiteral("Go"), 1, 1)},
        {"8,000 characters", start(chatRead(), longest), goalSet(longest, 1000, 10)},
        {"8,001 characters", start(chatRead(), longest + QLatin1Char('y')), review},
        {"a letter with a combining accent counts once", start(chatRead(), composed),
         goalSet(composed, 1000, 10)},
        {"blank objective", start(chatRead(), QStringLiteral(" \n ")), review},
        {"no turns", start(chatRead(), QStringLiteral("Go"), 1000, 0), review},
        {"too many turns", start(chatRead(), QStringLiteral("Go"), 1000, 1'000'001), review},
        {"no tokens", start(chatRead(), QStringLiteral("Go"), 0, 10), review},
        {"too many tokens", start(chatRead(), QStringLiteral("Go"), 5'000'000'001, 10), review},
        {"negative tokens", start(chatRead(), QStringLiteral("Go"), -5, 10), review},
        {"a run is active", start(chatRead({}, running), QStringLiteral("Go")), review},
        {"status running", start(chatRead(statusRunning), QStringLiteral("Go")), review},
        {"an active goal",
         start(chatRead({}, goal(QStringLiteral("active"))), QStringLiteral("Go")), review},
        {"a goal of unknown status",
         start(chatRead({}, goal(QStringLiteral("mystery"))), QStringLiteral("Go")), review},
        {"a completed goal",
         start(chatRead({}, goal(QStringLiteral("complete"))), QStringLiteral("Go")),
         goalSet(QStringLiteral("Go"), 1000, 10)},
        {"a cancelled goal",
         start(chatRead({}, goal(QStringLiteral("cancelled"))), QStringLiteral("Go")),
         goalSet(QStringLiteral("Go"), 1000, 10)},
    });
}

TEST(ChatCommandTest, StepsOnlyTheChatsActiveGoal)
{
    const Record active = chatRead({}, goal(QStringLiteral("active")));
    // Busy through the chat status alone; the run entry still says false. A later row covers the
    // opposite mix by merging the running entry with a goal.
    const Record busy = chatRead(statusRunning, goal(QStringLiteral("active")));
    // Pause and cancel must work during a run, while resume must not. For resume the goal is
    // checked before the run: a completed goal in a running chat gives inactive, not refreshGoal.
    // The goal must also name this chat in its chatId with the same letter case, although its own
    // id may be an upper-case UUID.
    expectCases({
        {"pause", step(ChatCommand::pause(), active), goalStep("pause")},
        {"resume", step(ChatCommand::resume(), active), goalStep("resume")},
        {"cancel", step(ChatCommand::cancel(), active), goalStep("cancel")},
        {"pause while running", step(ChatCommand::pause(), busy), goalStep("pause")},
        {"cancel while running", step(ChatCommand::cancel(), busy), goalStep("cancel")},
        {"resume while running", step(ChatCommand::resume(), busy), refreshGoal},
        {"resume while the run says running",
         step(ChatCommand::resume(), chatRead({}, merged(running, goal(QStringLiteral("active"))))),
         refreshGoal},
        {"a finished goal is checked before the run",
         step(ChatCommand::resume(), chatRead(statusRunning, goal(QStringLiteral("complete")))),
         inactive},
        {"no goal", step(ChatCommand::pause(), chatRead()), inactive},
        {"a completed goal",
         step(ChatCommand::cancel(), chatRead({}, goal(QStringLiteral("complete")))), inactive},
        {"a cancelled goal",
         step(ChatCommand::pause(), chatRead({}, goal(QStringLiteral("cancelled")))), inactive},
        {"a goal id that is not a UUID",
         step(ChatCommand::pause(),
              chatRead({}, goal(QStringLiteral("active"), QStringLiteral("g-1")))),
         inactive},
        {"a goal of another chat",
         step(ChatCommand::pause(),
              chatRead({}, goal(QStringLiteral("active"), goalId,
                                QStringLiteral("11111111-2222-3333-4444-555555555555")))),
         inactive},
        {"a goal whose chat id differs in letter case",
         step(ChatCommand::pause(),
              chatRead({}, goal(QStringLiteral("active"), goalId, chatId.toUpper()))),
         inactive},
    });
}

TEST(ChatCommandTest, ArchivesOrRestoresAnIndependentVodaSession)
{
    const Refusal refusal{QStringLiteral("Select an independent Voda session.")};
    // The pointer is captured, not the text, which is fine for the string literals passed here
    // because they last for the whole program. Parsing waits until the row runs.
    const auto archive = [](const char* text) {
        return [=] {
            return archiveChange(record(text));
        };
    };
    // The id goes into the path in its original upper case.
    const QString path = QStringLiteral("/api/voda/sessions/0F8FAD5B-D9CB-469F-A165-70867728950E");
    // The request flips the current state: a session with a non-empty archivedAt is sent archived
    // false, and one with a missing or empty archivedAt is sent archived true. The id becomes a
    // path segment, so a value starting with "../" has to be refused even though a valid UUID
    // follows it.
    expectCases({
        {"active session",
         archive(
             R"({"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "execution": {"kind": "device"}})"),
         Change{path, QStringLiteral("PATCH"), json(R"({"archived": true})"), {}}},
        {"archived session", archive(R"({"id": "0F8FAD5B-D9CB-469F-A165-70867728950E",
                     "execution": {"kind": "device", "archivedAt": "2025-03-01T10:00:00Z"}})"),
         Change{path, QStringLiteral("PATCH"), json(R"({"archived": false})"), {}}},
        {"an empty archive time is not archived",
         archive(R"({"id": "0F8FAD5B-D9CB-469F-A165-70867728950E",
                     "execution": {"kind": "device", "archivedAt": ""}})"),
         Change{path, QStringLiteral("PATCH"), json(R"({"archived": true})"), {}}},
        {"ordinary chat", archive(R"({"id": "0F8FAD5B-D9CB-469F-A165-70867728950E"})"), refusal},
        {"kind in another case",
         archive(
             R"({"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "execution": {"kind": "Device"}})"),
         refusal},
        {"driven by a task",
         archive(R"({"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "agentTaskId": "t",
                     "execution": {"kind": "device"}})"),
         refusal},
        {"id that is not a UUID", archive(R"({"id": "s-1", "execution": {"kind": "device"}})"),
         refusal},
        {"id with a path in it",
         archive(
             R"({"id": "../0F8FAD5B-D9CB-469F-A165-70867728950E", "execution": {"kind": "device"}})"),
         refusal},
    });
}

} // namespace
