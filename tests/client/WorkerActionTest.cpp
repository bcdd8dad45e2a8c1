/*
 * Checks which request a WorkerAction makes from a worker record, and which Refusal it gives when
 * the record or the message does not allow it. The act and say helpers wrap the call in a
 * callable, sent and post build the expected request, and expectCases compares both. The two
 * shared records are opposites: one has each flag and revision that the actions look for, the
 * other has none of them.
 */
#include "client/actions/WorkerAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace WorkerActionTestLocal {

// Built on the same chat ID as the shared records, so the expected paths match only if the action
// takes the ID from the record.
const QString base = QStringLiteral("/api/chats/6ba7b810-9dad-11d1-80b4-00c04fd430c8");

// Each refusal has its own sentence, so a case also shows which check failed first when a record
// has several faults.
const Refusal unavailable{QStringLiteral("Select an available worker.")};
const Refusal refresh{QStringLiteral("Refresh this worker before continuing.")};
const Refusal badMessage{QStringLiteral("Choose the message type and enter a message.")};
const Refusal reloadTask{QStringLiteral("Reload the task before changing its direction.")};

// Has no taskRevision, verification or isolated, which makes it the record for refusals caused by
// missing values.
const char* const idleWorker = R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                   "run": {"running": false}, "status": "idle"})";
const char* const runningWorker = R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                      "run": {"running": true}, "taskRevision": 4,
                                      "verification": true, "isolated": true})";

// The call is put off until expectCases runs it, since a refusal may come out of it. The worker
// text is captured as a pointer, so it has to outlive the callable; string literals do.
auto act(WorkerAction action, const char* worker)
{
    return [=] {
        return action.change(record(worker));
    };
}

// The default key K-1 is the one that sent() expects; a case that passes another key cannot be
// matched with sent().
auto say(QString text, QString kind, const char* worker = runningWorker,
         QString key = QStringLiteral("K-1"))
{
    return act(WorkerAction::send(std::move(text), std::move(kind), std::move(key)), worker);
}

Change sent(const QString& text, const QString& kind, std::optional<qint64> revision = {})
{
    QJsonObject body{{QStringLiteral("text"), text},
                     {QStringLiteral("kind"), kind},
                     {QStringLiteral("requestKey"), QStringLiteral("K-1")}};
    // Tests whether a revision was given, not its value. Without one, the expected body has no
    // expectedRevision item at all, which differs from an item holding null or 0.
    if (revision)
        body.insert(QStringLiteral("expectedRevision"), *revision);
    return post(base + QStringLiteral("/agent-messages"), body);
}

TEST(WorkerActionTest, EveryActionNeedsTheWorkersChat)
{
    for (const WorkerAction& action :
         {WorkerAction::control(true), WorkerAction::control(false),
          WorkerAction::send(QStringLiteral("hi"), QStringLiteral("info"), QStringLiteral("K")),
          WorkerAction::checks(), WorkerAction::messages(), WorkerAction::changes()}) {
        // The first two records set both flags to true, so nothing but the chat ID can cause the
        // refusal. The third has no flags and must still give the same sentence, so checks() and
        // changes() have to look at the ID before the flags.
        expectCases({
            {"no chat id", act(action, R"({"verification": true, "isolated": true})"), unavailable},
            {"chat id that is not a UUID",
             act(action, R"({"chatId": "worker-1", "verification": true, "isolated": true})"),
             unavailable},
            {"chat id with a path in it",
             act(action, R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8/x"})"), unavailable},
        });
    }
}

TEST(WorkerActionTest, StopsARunningWorkerAndResumesAStoppedOne)
{
    const Change stop =
        post(base + QStringLiteral("/agent-control"), json(R"({"action": "stop"})"));
    const Change resume =
        post(base + QStringLiteral("/agent-control"), json(R"({"action": "resume"})"));
    // The two signs of running disagree here. Either one is enough, so this worker can be stopped
    // but not resumed.
    const char* statusOnly = R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                 "run": {"running": false}, "status": "running"})";
    // control(true) resumes and control(false) stops, and each is refused if the worker is already
    // in that state. The text "true" does not count as running, so that worker may be resumed.
    expectCases({
        {"stop a running worker", act(WorkerAction::control(false), runningWorker), stop},
        {"resume a running worker", act(WorkerAction::control(true), runningWorker), refresh},
        {"resume an idle worker", act(WorkerAction::control(true), idleWorker), resume},
        {"stop an idle worker", act(WorkerAction::control(false), idleWorker), refresh},
        {"status running counts as running", act(WorkerAction::control(false), statusOnly), stop},
        {"status running cannot be resumed", act(WorkerAction::control(true), statusOnly), refresh},
        {"running as text is not running",
         act(WorkerAction::control(true),
             R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "run": {"running": "true"}})"),
         resume},
    });
}

TEST(WorkerActionTest, SendsATrimmedMessageOfAKnownKind)
{
    // This character lies outside the 16-bit range and takes two UTF-16 units: 15,999 + 2 = 16,001
    // is one too many, while 15,998 + 2 = 16,000 just fits.
    const QString emoji = QStringLiteral("\U0001F600");
    // Trimming comes before counting: two spaces, 16,000 letters and a line break are 16,003 units
    // as typed, but 16,000 once trimmed. The default worker has revision 4, yet just the direction
    // case expects it in the body. The last case has both a blank text and a worker without a
    // revision, and the text must be reported first.
    expectCases({
        {"info, trimmed, inner line breaks kept",
         say(QStringLiteral(" \n first\nsecond \t\n"), QStringLiteral("info")),
         sent(QStringLiteral("first\nsecond"), QStringLiteral("info"))},
        {"a request never carries the task revision",
         say(QStringLiteral("Check it"), QStringLiteral("request")),
         sent(QStringLiteral("Check it"), QStringLiteral("request"))},
        {"a new direction carries the task revision",
         say(QStringLiteral("Turn left"), QStringLiteral("direction")),
         sent(QStringLiteral("Turn left"), QStringLiteral("direction"), 4)},
        {"16,000 UTF-16 units", say(QString(16000, QLatin1Char('a')), QStringLiteral("info")),
         sent(QString(16000, QLatin1Char('a')), QStringLiteral("info"))},
        {"16,001 UTF-16 units", say(QString(16001, QLatin1Char('a')), QStringLiteral("info")),
         badMessage},
        {"an emoji counts as two units",
         say(QString(15999, QLatin1Char('a')) + emoji, QStringLiteral("info")), badMessage},
        {"an emoji that just fits",
         say(QString(15998, QLatin1Char('a')) + emoji, QStringLiteral("info")),
         sent(QString(15998, QLatin1Char('a')) + emoji, QStringLiteral("info"))},
        {"surrounding white space does not count",
         say(QStringLiteral("  ") + QString(16000, QLatin1Char('a')) + QStringLiteral("\n"),
             QStringLiteral("info")),
         sent(QString(16000, QLatin1Char('a')), QStringLiteral("info"))},
        {"only spaces and line breaks", say(QStringLiteral(" \n\t \r\n"), QStringLiteral("info")),
         badMessage},
        {"kind in another case", say(QStringLiteral("hi"), QStringLiteral("Info")), badMessage},
        {"unknown kind", say(QStringLiteral("hi"), QStringLiteral("note")), badMessage},
        {"empty request key",
         say(QStringLiteral("hi"), QStringLiteral("info"), runningWorker, QString()), badMessage},
        {"a blank direction is refused for its text first",
         say(QStringLiteral(" "), QStringLiteral("direction"), idleWorker), badMessage},
    });
}

TEST(WorkerActionTest, ANewDirectionNeedsThePositiveTaskRevision)
{
    // The text and kind are valid and fixed, so the worker's revision alone decides each case.
    const auto direct = [](const char* worker) {
        return say(QStringLiteral("Turn"), QStringLiteral("direction"), worker);
    };
    // A direction needs a whole JSON number of at least 1. Text and booleans are not converted,
    // and 4.5 is refused instead of being rounded to 4 or 5.
    expectCases({
        {"no revision", direct(idleWorker), reloadTask},
        {"revision 0",
         direct(R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "taskRevision": 0})"),
         reloadTask},
        {"negative revision",
         direct(R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "taskRevision": -2})"),
         reloadTask},
        {"revision as text",
         direct(R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "taskRevision": "4"})"),
         reloadTask},
        {"revision as a boolean",
         direct(R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "taskRevision": true})"),
         reloadTask},
        {"fractional revision",
         direct(R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "taskRevision": 4.5})"),
         reloadTask},
        {"revision 1",
         direct(R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "taskRevision": 1})"),
         sent(QStringLiteral("Turn"), QStringLiteral("direction"), 1)},
    });
}

TEST(WorkerActionTest, ReadsChecksMessagesAndChangesOfTheRightWorkers)
{
    const Refusal notVerifier{QStringLiteral("Choose an independent verifier.")};
    const Refusal shared{QStringLiteral("This worker shares its workspace.")};
    // These records hold values that a loose conversion would take for true. Both flags must be
    // the JSON value true itself, so "true" and 1 are refused like a missing flag.
    const char* textFlags = R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                "verification": "true", "isolated": "true"})";
    const char* numberFlags = R"({"chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                  "verification": 1, "isolated": 1})";
    // Messages can be read for an ordinary worker, so that case uses the record without flags.
    // Checks depend on verification and changes on isolated, each with its own refusal.
    expectCases({
        {"checks of a verifier", act(WorkerAction::checks(), runningWorker),
         get(base + QStringLiteral("/verification-checks"))},
        {"checks of an ordinary worker", act(WorkerAction::checks(), idleWorker), notVerifier},
        {"verifier flag as text", act(WorkerAction::checks(), textFlags), notVerifier},
        {"verifier flag as a number", act(WorkerAction::checks(), numberFlags), notVerifier},
        {"messages of any worker", act(WorkerAction::messages(), idleWorker),
         get(base + QStringLiteral("/agent-messages"))},
        {"changes of an isolated worker", act(WorkerAction::changes(), runningWorker),
         get(base + QStringLiteral("/agent-changes"))},
        {"changes of a worker sharing the workspace", act(WorkerAction::changes(), idleWorker),
         shared},
        {"isolated flag as text", act(WorkerAction::changes(), textFlags), shared},
        {"isolated flag as a number", act(WorkerAction::changes(), numberFlags), shared},
    });
}

} // namespace WorkerActionTestLocal
