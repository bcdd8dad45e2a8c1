/*
 * Follows a prompt command through a session. It is refused with an error frame, or it is
 * recorded, acknowledged with a receipt, journaled and queued, then handed to the agent one at a
 * time until an answer or a failure gives it an outcome. A scripted session takes the agent's
 * place: makeReady() lets delivery begin, calls holds the open requests and answerNext() settles
 * the first of them. The tests compare the stored record, the frames sent to the fake host and the
 * session's journal. Later groups send a known id again, which is answered from the record, and
 * watch for a prompt's marker in the agent's journal file.
 */
#include "tests/host/session/SessionFixture.h"

#include <QJsonArray>
#include <ostream>

namespace {

// The first id is the command's and the second is the nonce that command_received reports.
const QString marker = QStringLiteral(
    "[Vudi command 0a1b2c3d-0000-4000-8000-00000000000a 9f8e7d6c-0000-4000-8000-00000000000b]");

// The generation is a JSON value so that rows can send a fraction or a string. The default 0
// matches a session opened from an unchanged record().
QJsonObject frame(const QString& id, const QJsonValue& generation = 0)
{
    return {{QStringLiteral("type"), QStringLiteral("command")},
            {QStringLiteral("chatId"), QStringLiteral("chat-1")},
            {QStringLiteral("commandId"), id},
            {QStringLiteral("kind"), QStringLiteral("prompt")},
            {QStringLiteral("generation"), generation}};
}

QJsonObject prompt(const QString& message)
{
    return {{QStringLiteral("message"), message}};
}

// Empty data is left out altogether, so a plain success() names no disposition and the delivery is
// reported as "started".
QJsonObject success(const QJsonObject& data = {})
{
    QJsonObject answer{{QStringLiteral("type"), QStringLiteral("response")},
                       {QStringLiteral("success"), true}};
    if (!data.isEmpty())
        answer.insert(QStringLiteral("data"), data);
    return answer;
}

// Gives each test a session on a fresh record, and reads results back by command id or event type.
class CommandsTest : public SessionFixture
{
protected:
    // Also called inside a test to start over with a new session while the host stays the same.
    void SetUp() override { session = open(record()); }

    // One value for each receipt of this command, in the order sent: {false, true} means it was
    // acknowledged first and handed to the agent later.
    QList<bool> receipts(const QString& id) const
    {
        QList<bool> given;
        for (const QJsonObject& receipt : host.sent(QStringLiteral("receipt")))
            if (receipt.value(QStringLiteral("commandId")).toString() == id)
                given.append(receipt.value(QStringLiteral("givenToPi")).toBool());
        return given;
    }

    std::optional<SessionMeta::Command> recorded(const QString& id) const
    {
        for (const SessionMeta::Command& command : session->meta().commands)
            if (command.id == id)
                return command;
        return std::nullopt;
    }

    // The "voda" codes of the "prompt_failed" events journaled so far, in order.
    QStringList failures() const
    {
        QStringList codes;
        for (const AgentSession::Entry& entry : session->journal())
            if (entry.event.value(QStringLiteral("type")).toString() ==
                QStringLiteral("prompt_failed"))
                codes.append(entry.event.value(QStringLiteral("voda")).toString());
        return codes;
    }

    QList<QJsonObject> journaled(const QString& type) const { return eventsOf(*session, type); }

    // Owned here so that a test can replace it with one opened on a prepared record, or destroy it
    // early.
    std::unique_ptr<ScriptedSession> session;
};

TEST_F(CommandsTest, AdmittedPromptIsRecordedAcknowledgedAndQueued)
{
    session->command(frame(QStringLiteral("c1")), prompt(QStringLiteral("hello")));

    // The second member is the hand-over flag and the fourth the outcome. Both are still unset,
    // since admission alone gives nothing to the agent.
    const SessionMeta::Command expected{QStringLiteral("c1"), false,        false,
                                        std::nullopt,         std::nullopt, std::nullopt};
    EXPECT_EQ(stored().commands, QList<SessionMeta::Command>{expected});
    EXPECT_EQ(receipts(QStringLiteral("c1")), QList<bool>{false});
    EXPECT_EQ(host.sent(QStringLiteral("receipt")).value(0),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("receipt")},
                           {QStringLiteral("chatId"), QStringLiteral("chat-1")},
                           {QStringLiteral("generation"), 0},
                           {QStringLiteral("commandId"), QStringLiteral("c1")},
                           {QStringLiteral("givenToPi"), false}}));
    EXPECT_EQ(journaled(QStringLiteral("prompt_admitted")).value(0),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("prompt_admitted")},
                           {QStringLiteral("requestKey"), QStringLiteral("vudi:c1")},
                           {QStringLiteral("commandId"), QStringLiteral("c1")},
                           {QStringLiteral("by"), QStringLiteral("vudi")},
                           {QStringLiteral("text"), QStringLiteral("hello")},
                           {QStringLiteral("vudi"), true}}));
    // The agent is not ready, so the prompt stays queued, and its arrival has asked for a start.
    EXPECT_EQ(session->queued(), 1);
    EXPECT_EQ(session->starts, 1);
    EXPECT_EQ(host.askedFolder, QStringLiteral("ws-1"));
    EXPECT_GT(host.published, 0);
}

// One command that must be turned away. Every row uses the id c1, which the test expects back in
// the error's ref.
struct Refusal
{
    const char* name;
    QJsonObject frame;
    QJsonObject payload;
    // Set up the world before the command arrives.
    std::function<void(FakeSessionHost&, SessionMeta&)> arrange;
    const char* code;
    // Checked when not empty.
    QString message;
};

void PrintTo(const Refusal& row, std::ostream* out)
{
    *out << row.name;
}

class RefusalTest : public SessionFixture, public ::testing::WithParamInterface<Refusal>
{};

TEST_P(RefusalTest, RefusesWithoutRecording)
{
    const Refusal& row = GetParam();
    SessionMeta meta = record();
    // With the record at 3, a frame of generation 1 or 2 is stale, as is one with no generation.
    meta.generation = 3;
    // Rows that give {} hold an empty std::function, and calling that would throw. The call comes
    // before open() because it may change the record the session is opened with.
    if (row.arrange)
        row.arrange(host, meta);
    const auto session = open(meta);
    session->command(row.frame, row.payload);

    const QList<QJsonObject> errors = host.sent(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    const QJsonObject error = errors.first();
    // The error's code travels in the "voda" member, next to the readable message.
    EXPECT_EQ(error.value(QStringLiteral("voda")).toString(), QLatin1String(row.code));
    EXPECT_EQ(error.value(QStringLiteral("ref")).toString(), QStringLiteral("c1"));
    if (!row.message.isEmpty()) {
        EXPECT_EQ(error.value(QStringLiteral("message")).toString(), row.message);
    }
    // A refusal leaves nothing behind: no record, event, queue entry or receipt. Otherwise the
    // same id sent again would count as known instead of being judged anew.
    EXPECT_TRUE(stored().commands.isEmpty());
    EXPECT_TRUE(session->journal().empty());
    EXPECT_EQ(session->queued(), 0);
    EXPECT_TRUE(host.sent(QStringLiteral("receipt")).isEmpty());
}

// The host's code and text reach the error frame unchanged, so rows compare the message word for
// word.
const HostError offline(QStringLiteral("device_offline"),
                        QStringLiteral("This computer stopped hosting Voda work."));

// The message is checked first, then the host's grant and the folder, and the generation last.
// With generation 1 against 3, a missing message still gives bad_frame and an offline host
// device_offline. The generation must be exactly the number 3: 3.5 is not rounded down and the
// string "3" is not converted.
INSTANTIATE_TEST_SUITE_P(
    CommandsTest, RefusalTest,
    ::testing::Values(
        // Each check comes before the ones below it, so every row also breaks the later ones.
        Refusal{"message missing before a folder refusal", frame(QStringLiteral("c1"), 1),
                QJsonObject{{QStringLiteral("text"), QStringLiteral("hi")}},
                [](FakeSessionHost& host, SessionMeta&) { host.refusal = offline; }, "bad_frame",
                QStringLiteral("A prompt needs its message.")},
        Refusal{"message not a string",
                frame(QStringLiteral("c1"), 3),
                QJsonObject{{QStringLiteral("message"), 5}},
                {},
                "bad_frame",
                QStringLiteral("A prompt needs its message.")},
        Refusal{"grant refusal before a stale generation", frame(QStringLiteral("c1"), 1),
                prompt(QStringLiteral("hi")),
                [](FakeSessionHost& host, SessionMeta&) { host.refusal = offline; },
                "device_offline", QStringLiteral("This computer stopped hosting Voda work.")},
        Refusal{"folder replaced", frame(QStringLiteral("c1"), 1), prompt(QStringLiteral("hi")),
                [](FakeSessionHost&, SessionMeta& meta) { meta.cwdId = QStringLiteral("0:0"); },
                "workspace_unavailable", QString()},
        Refusal{"stale generation",
                frame(QStringLiteral("c1"), 2),
                prompt(QStringLiteral("hi")),
                {},
                "stale_generation",
                QStringLiteral("The session is at generation 3.")},
        Refusal{"generation missing",
                QJsonObject{{QStringLiteral("commandId"), QStringLiteral("c1")}},
                prompt(QStringLiteral("hi")),
                {},
                "stale_generation",
                QStringLiteral("The session is at generation 3.")},
        Refusal{"generation a fraction",
                frame(QStringLiteral("c1"), 3.5),
                prompt(QStringLiteral("hi")),
                {},
                "stale_generation",
                QStringLiteral("The session is at generation 3.")},
        Refusal{"generation a string",
                frame(QStringLiteral("c1"), QStringLiteral("3")),
                prompt(QStringLiteral("hi")),
                {},
                "stale_generation",
                QStringLiteral("The session is at generation 3.")}));

TEST_F(CommandsTest, FolderRefusalNamesTheFolder)
{
    SessionMeta meta = record();
    // The path stays the same but the recorded identity no longer fits the folder found there, so
    // it counts as replaced.
    meta.cwdId = QStringLiteral("0:0");
    session = open(meta);
    session->command(frame(QStringLiteral("c1")), prompt(QStringLiteral("hi")));
    EXPECT_EQ(
        host.sent(QStringLiteral("error")).value(0).value(QStringLiteral("message")).toString(),
        meta.cwd + QStringLiteral(" is another folder now: it was moved, replaced or "
                                  "recreated. Forget it and add it again."));
}

TEST_F(CommandsTest, TavroFlagReachesTheGrantCheck)
{
    struct Case
    {
        const char* name;
        QJsonValue tavro;
        bool asked;
    };
    // Only the JSON value true sets the flag. The string "yes" counts as false, just like a
    // missing member.
    const Case cases[] = {
        {"true", true, true},
        {"false", false, false},
        {"not a boolean", QStringLiteral("yes"), false},
        {"absent", QJsonValue::Undefined, false},
    };
    for (const Case& c : cases) {
        // A new session on a fresh record, so that c1 is new again in each case and not a resend.
        SetUp();
        // The host outlives the sessions, so the flags asked in the case before must go.
        host.askedTavro.clear();
        QJsonObject payload = prompt(QStringLiteral("hi"));
        // Leaves the member out entirely for the "absent" case.
        if (!c.tavro.isUndefined())
            payload.insert(QStringLiteral("tavro"), c.tavro);
        session->command(frame(QStringLiteral("c1")), payload);
        // Admission asks first, the delivery of the queued prompt asks again with its flag.
        EXPECT_EQ(host.askedTavro, (QList<bool>{c.asked, c.asked})) << c.name;
    }
}

TEST_F(CommandsTest, RefusedPromptIsJudgedAfreshWhenSentAgain)
{
    host.refusal = offline;
    session->command(frame(QStringLiteral("c1")), prompt(QStringLiteral("hi")));
    host.refusal.reset();
    session->command(frame(QStringLiteral("c1")), prompt(QStringLiteral("hi")));
    // One receipt for two sends: the refused one got none and left no record, so the second went
    // through admission as a new command.
    EXPECT_EQ(receipts(QStringLiteral("c1")), QList<bool>{false});
    EXPECT_EQ(session->queued(), 1);
}

TEST_F(CommandsTest, UnrecordablePromptIsRefusedAndRolledBack)
{
    // Admitted while the record can still be written, so the rollback has an earlier command that
    // it must keep.
    session->command(frame(QStringLiteral("c0")), prompt(QStringLiteral("first")));
    blockRecord();
    session->command(frame(QStringLiteral("c1")), prompt(QStringLiteral("second")));

    const QJsonObject error = host.sent(QStringLiteral("error")).value(0);
    EXPECT_EQ(error.value(QStringLiteral("voda")).toString(),
              QStringLiteral("journal_unavailable"));
    // Only the fixed beginning is compared, as the rest depends on the cause of the failure.
    EXPECT_TRUE(
        error.value(QStringLiteral("message"))
            .toString()
            .startsWith(QStringLiteral("This computer could not record the prompt: Could not")));
    // The copy in memory is rolled back too. If c1 stayed there without being stored, a resend
    // would be answered as known although no queue entry exists for it.
    ASSERT_EQ(session->meta().commands.size(), 1);
    EXPECT_EQ(session->meta().commands.first().id, QStringLiteral("c0"));
    EXPECT_EQ(session->queued(), 1);
    EXPECT_TRUE(receipts(QStringLiteral("c1")).isEmpty());
}

TEST_F(CommandsTest, KeepsTheLatestCommands)
{
    SessionMeta meta = record();
    // Fills the record exactly to its limit with delivered commands, beginning at c0, so one more
    // must push out the oldest and leave c1 in front.
    for (int i = 0; i < AgentSession::commandLimit; ++i)
        meta.commands.append({QStringLiteral("c%1").arg(i), true, false,
                              QStringLiteral("delivered"), 0, std::nullopt});
    session = open(meta);
    session->command(frame(QStringLiteral("c512")), prompt(QStringLiteral("hi")));
    const QList<SessionMeta::Command> kept = stored().commands;
    ASSERT_EQ(kept.size(), AgentSession::commandLimit);
    EXPECT_EQ(kept.first().id, QStringLiteral("c1"));
    EXPECT_EQ(kept.last().id, QStringLiteral("c512"));

    // The dropped command is no longer known: the same id is admitted as new.
    session->command(frame(QStringLiteral("c0")), prompt(QStringLiteral("again")));
    // A command still known as delivered would have got a receipt with true, so the single false
    // shows a new admission.
    EXPECT_EQ(receipts(QStringLiteral("c0")), QList<bool>{false});
    EXPECT_EQ(stored().commands.last().id, QStringLiteral("c0"));
}

// The text in prompt_admitted is for display: a marker line at the very start is removed first,
// and what remains is cut to 4000 characters.
TEST_F(CommandsTest, ReportedTextLosesTheMarkerAndIsCut)
{
    struct Case
    {
        const char* name;
        QString message;
        QString text;
    };
    // An "e" and a combining accent: two UTF-16 units that count as one character.
    const QString accent = QStringLiteral("e\u0301");
    // 3999 letters and the accented one make 4000 characters but 4001 units. A cut by units would
    // take the accent off its letter; the right cut removes just "tail". The case puts a marker
    // line in front, which must not count towards the 4000.
    const QString long_ = QString(3999, QLatin1Char('a')) + accent + QStringLiteral("tail");
    const Case cases[] = {
        {"marker line removed", marker + QStringLiteral("\nhello"), QStringLiteral("hello")},
        {"marker without newline kept", marker + QStringLiteral(" hello"),
         marker + QStringLiteral(" hello")},
        {"marker later in the text kept", QStringLiteral("x\n") + marker + QStringLiteral("\n"),
         QStringLiteral("x\n") + marker + QStringLiteral("\n")},
        {"upper-case marker kept",
         QStringLiteral("[Vudi command ") + QString(36, QLatin1Char('A')) + QLatin1Char(' ') +
             QString(36, QLatin1Char('b')) + QStringLiteral("]\nhi"),
         QStringLiteral("[Vudi command ") + QString(36, QLatin1Char('A')) + QLatin1Char(' ') +
             QString(36, QLatin1Char('b')) + QStringLiteral("]\nhi")},
        {"cut after 4000 characters keeps a whole accent", marker + QStringLiteral("\n") + long_,
         QString(3999, QLatin1Char('a')) + accent},
        {"10,000 characters", QString(10000, QLatin1Char('z')), QString(4000, QLatin1Char('z'))},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case needs a new id, because a repeated one would be answered from the record
        // without another prompt_admitted event.
        const QString id = QStringLiteral("t%1").arg(n++);
        session->command(frame(id), prompt(c.message));
        EXPECT_EQ(journaled(QStringLiteral("prompt_admitted"))
                      .last()
                      .value(QStringLiteral("text"))
                      .toString(),
                  c.text)
            << c.name;
    }
}

TEST_F(CommandsTest, AgentGetsTheMessageUnchanged)
{
    // Has a marker line and is longer than 4000 characters, so it would show if the trimming of
    // the reported text also touched what the agent gets.
    const QString message = marker + QLatin1Char('\n') + QString(10000, QLatin1Char('m'));
    session->command(frame(QStringLiteral("c1")),
                     {{QStringLiteral("message"), message},
                      {QStringLiteral("images"), QJsonArray{QStringLiteral("img")}}});
    session->command(frame(QStringLiteral("c2")),
                     {{QStringLiteral("message"), QStringLiteral("two")},
                      {QStringLiteral("streamingBehavior"), QStringLiteral("steer")}});
    session->makeReady();
    // Two prompts were queued, but the second waits until the first is answered.
    ASSERT_EQ(session->calls.size(), 1);
    // The first command named no streaming behaviour and gets "followUp", while the second keeps
    // its own "steer".
    EXPECT_EQ(session->calls.first().request,
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("prompt")},
                           {QStringLiteral("message"), message},
                           {QStringLiteral("streamingBehavior"), QStringLiteral("followUp")},
                           {QStringLiteral("images"), QJsonArray{QStringLiteral("img")}}}));
    // Half an hour, far beyond the time a simple request gets.
    EXPECT_EQ(session->calls.first().timeout, std::chrono::seconds(1800));
    // Settles the first call and so hands over the second prompt, which is why the list again
    // holds one.
    session->answerNext(success());
    ASSERT_EQ(session->calls.size(), 1);
    EXPECT_EQ(session->calls.first().request,
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("prompt")},
                           {QStringLiteral("message"), QStringLiteral("two")},
                           {QStringLiteral("streamingBehavior"), QStringLiteral("steer")}}));
}

TEST_F(CommandsTest, PromptWaitsForTheAgentAndGoesOneAtATime)
{
    SessionMeta meta = record();
    // Not 0, so that the generation stored at hand-over can be told from a default.
    meta.generation = 2;
    session = open(meta);
    session->command(frame(QStringLiteral("c1"), 2), prompt(QStringLiteral("one")));
    session->command(frame(QStringLiteral("c2"), 2), prompt(QStringLiteral("two")));
    EXPECT_TRUE(session->calls.isEmpty());
    // Each command asks for a start while the agent is not ready, hence two.
    EXPECT_EQ(session->starts, 2);

    session->makeReady();
    ASSERT_EQ(session->calls.size(), 1);
    EXPECT_EQ(session->inFlight(), QStringLiteral("c1"));
    // The hand-over sends a second receipt for the same command, now with true.
    EXPECT_EQ(receipts(QStringLiteral("c1")), (QList<bool>{false, true}));
    // The hand-over flag and the generation are stored as soon as the prompt is given, while the
    // outcome stays open until the answer.
    EXPECT_EQ(stored().commands.first(), (SessionMeta::Command{QStringLiteral("c1"), true, false,
                                                               std::nullopt, 2, std::nullopt}));
    // A command that was handed over but has no outcome yet shows as pending. It has left the
    // queue list, which now names just c2.
    EXPECT_TRUE(session->hello()
                    .value(QStringLiteral("commands"))
                    .toArray()
                    .first()
                    .toObject()
                    .value(QStringLiteral("pending"))
                    .toBool());
    EXPECT_EQ(session->hello().value(QStringLiteral("queue")).toArray(),
              QJsonArray{QStringLiteral("c2")});

    // The disposition in the answer is passed on as it is. The next answer has none, which is
    // reported as "started".
    session->answerNext(success({{QStringLiteral("disposition"), QStringLiteral("queued")}}));
    EXPECT_EQ(stored().commands.first().outcome, QStringLiteral("delivered"));
    EXPECT_EQ(journaled(QStringLiteral("prompt_delivered")).value(0),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("prompt_delivered")},
                           {QStringLiteral("requestKey"), QStringLiteral("vudi:c1")},
                           {QStringLiteral("commandId"), QStringLiteral("c1")},
                           {QStringLiteral("disposition"), QStringLiteral("queued")}}));
    // The answer to c1 hands over c2 straight away, with no further trigger.
    EXPECT_EQ(session->inFlight(), QStringLiteral("c2"));
    session->answerNext(success());
    EXPECT_EQ(
        journaled(QStringLiteral("prompt_delivered")).value(1).value(QStringLiteral("disposition")),
        QStringLiteral("started"));
    EXPECT_FALSE(session->delivering());
}

TEST_F(CommandsTest, RefusedAnswerFailsThePrompt)
{
    struct Case
    {
        const char* name;
        QJsonObject answer;
        QString message;
    };
    // Success needs the boolean true, so the string "true" counts as a refusal. Without an error
    // text a standard sentence is used, and a text of 2500 characters is cut to 2000.
    const Case cases[] = {
        {"no error text",
         {{QStringLiteral("success"), false}},
         QStringLiteral("Pi refused the prompt.")},
        {"error text",
         {{QStringLiteral("success"), false},
          {QStringLiteral("error"), QStringLiteral("Pi did not answer in time.")}},
         QStringLiteral("Pi did not answer in time.")},
        {"success not a boolean",
         {{QStringLiteral("success"), QStringLiteral("true")}},
         QStringLiteral("Pi refused the prompt.")},
        {"long error cut",
         {{QStringLiteral("success"), false},
          {QStringLiteral("error"), QString(2500, QLatin1Char('e'))}},
         QString(2000, QLatin1Char('e'))},
    };
    // Ready from the beginning, so each command is handed over at once and answerNext() finds its
    // call.
    session->makeReady();
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("c%1").arg(n++);
        session->command(frame(id), prompt(QStringLiteral("hi")));
        session->answerNext(c.answer);
        const QJsonObject failed = journaled(QStringLiteral("prompt_failed")).last();
        EXPECT_EQ(failed.value(QStringLiteral("voda")).toString(), QStringLiteral("engine_error"))
            << c.name;
        EXPECT_EQ(failed.value(QStringLiteral("message")).toString(), c.message) << c.name;
        EXPECT_EQ(stored().commands.last().outcome, QStringLiteral("failed")) << c.name;
        EXPECT_EQ(stored().commands.last().voda, QStringLiteral("engine_error")) << c.name;
    }
}

TEST_F(CommandsTest, FolderRefusalAtDeliveryFailsTheWholeQueue)
{
    for (const char* id : {"c1", "c2", "c3"})
        session->command(frame(QLatin1String(id)), prompt(QStringLiteral("hi")));
    // Set after the three were admitted, so it is the check at delivery that meets the refusal.
    host.refusal =
        HostError(QStringLiteral("registration_disabled"),
                  QStringLiteral("App control is off for this folder on this computer."));
    session->makeReady();

    EXPECT_TRUE(session->calls.isEmpty());
    EXPECT_EQ(session->queued(), 0);
    QStringList ids;
    for (const QJsonObject& event : journaled(QStringLiteral("prompt_failed"))) {
        ids.append(event.value(QStringLiteral("commandId")).toString());
        EXPECT_EQ(event.value(QStringLiteral("voda")).toString(),
                  QStringLiteral("registration_disabled"));
    }
    // The refusal concerns the folder and not one prompt, so the whole queue fails, in order,
    // instead of each prompt waiting for its turn.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}));
    for (const SessionMeta::Command& command : stored().commands)
        EXPECT_EQ(command.voda, QStringLiteral("registration_disabled"));
}

TEST_F(CommandsTest, RetryableCodesReachVudiAsRefused)
{
    session->command(frame(QStringLiteral("c1")), prompt(QStringLiteral("hi")));
    session->failQueued(QStringLiteral("device_offline"), QStringLiteral("Offline."));
    // The event carries the general prompt_refused while the record keeps the exact
    // device_offline, so the cause is not lost.
    EXPECT_EQ(failures(), QStringList{QStringLiteral("prompt_refused")});
    EXPECT_EQ(stored().commands.first().voda, QStringLiteral("device_offline"));
    EXPECT_EQ(stored().commands.first().outcome, QStringLiteral("failed"));

    session->command(frame(QStringLiteral("c2")), prompt(QStringLiteral("hi")));
    session->failQueued(QStringLiteral("stopped"), QStringLiteral("Stopped before it reached Pi."));
    // The code "stopped" gives an outcome of its own; other codes give "failed".
    EXPECT_EQ(stored().commands.last().outcome, QStringLiteral("stopped"));

    // An empty queue fails nothing and writes nothing.
    blockRecord();
    session->failQueued(QStringLiteral("stopped"), QStringLiteral("x"));
    EXPECT_EQ(failures().size(), 2);
}

TEST_F(CommandsTest, HandOverThatCannotBeRecordedFailsAndMovesOn)
{
    session->command(frame(QStringLiteral("c1")), prompt(QStringLiteral("one")));
    session->command(frame(QStringLiteral("c2")), prompt(QStringLiteral("two")));
    // Blocked after admission, so both prompts are queued and it is the write at hand-over that
    // fails.
    blockRecord();
    session->makeReady();
    // The hand-over is recorded before the prompt is sent, so a failed write means the agent gets
    // nothing.
    EXPECT_TRUE(session->calls.isEmpty());
    // One failure per prompt: that of c1 must not leave c2 stuck in the queue.
    EXPECT_EQ(failures(), (QStringList{QStringLiteral("journal_unavailable"),
                                       QStringLiteral("journal_unavailable")}));
    EXPECT_EQ(session->queued(), 0);
}

// A command whose id arrives a second time: the state it is in, and what the session must answer
// and keep.
struct Resend
{
    const char* name;
    SessionMeta::Command command;
    // True when the session finds the command in its record but did not admit it itself, as after
    // a restart.
    bool lost;
    // The givenToPi value expected in the receipt for the resend.
    bool given;
    // The code of the "prompt_failed" event, absent when there is none.
    std::optional<QString> failure;
    // The outcome in the record after the resend, which changes only for the lost prompt.
    std::optional<QString> outcome;
};

void PrintTo(const Resend& row, std::ostream* out)
{
    *out << row.name;
}

class ResendTest : public SessionFixture, public ::testing::WithParamInterface<Resend>
{};

// The hand-over flag stays false here, yet the rows built with it expect a receipt with true:
// having an outcome is enough for that.
SessionMeta::Command ended(const char* outcome, std::optional<QString> voda)
{
    return {QStringLiteral("c1"),   false,        false,
            QLatin1String(outcome), std::nullopt, std::move(voda)};
}

TEST_P(ResendTest, AnswersFromTheRecord)
{
    const Resend& row = GetParam();
    SessionMeta meta = record();
    meta.commands.append(row.command);
    // For these rows the session opens without the command, admits it itself, and then has its
    // entry overwritten with the row's state.
    if (!row.lost) {
        // A session that admitted the command itself has nothing lost.
        meta.commands.clear();
    }
    const auto session = open(meta, false);
    if (!row.lost) {
        session->command(frame(QStringLiteral("c1")), prompt(QStringLiteral("hi")));
        session->meta().commands.first() = row.command;
        // Drops the receipt of the first send, so that just the answer to the resend is counted.
        host.frames.clear();
    }
    const qsizetype before = qsizetype(session->journal().size());
    // Generation 99 is not the session's, yet no error may follow: a known id is answered from the
    // record before the generation is looked at.
    session->command(frame(QStringLiteral("c1"), 99), prompt(QStringLiteral("hi")));

    QList<bool> given;
    for (const QJsonObject& receipt : host.sent(QStringLiteral("receipt")))
        given.append(receipt.value(QStringLiteral("givenToPi")).toBool());
    EXPECT_EQ(given, QList<bool>{row.given});
    EXPECT_TRUE(host.sent(QStringLiteral("error")).isEmpty());
    std::optional<QString> failure;
    // An event of another type would leave an empty string here, which differs from an absent
    // value, so rows without a failure also show that nothing was journaled.
    for (std::size_t i = before; i < session->journal().size(); ++i)
        failure = session->journal()[i].event.value(QStringLiteral("voda")).toString();
    EXPECT_EQ(failure, row.failure);
    EXPECT_EQ(session->meta().commands.first().outcome, row.outcome);
    // The resend must not queue the prompt again. A live session may still hold the entry of the
    // first send, a reopened one holds none.
    EXPECT_LE(session->queued(), row.lost ? 0 : 1);
}

// For ended prompts the stored code decides the event: device_offline and workspace_unavailable
// become prompt_refused, while registration_disabled and stopped stay as they are. With no code
// the outcome decides, so "stopped" gives stopped and "failed" gives prompt_refused.
INSTANTIATE_TEST_SUITE_P(
    CommandsTest, ResendTest,
    ::testing::Values(
        Resend{"still queued",
               {QStringLiteral("c1"), false, false, {}, {}, {}},
               false,
               false,
               std::nullopt,
               std::nullopt},
        Resend{"in flight",
               {QStringLiteral("c1"), true, false, {}, {}, {}},
               false,
               true,
               std::nullopt,
               std::nullopt},
        Resend{"delivered", ended("delivered", std::nullopt), false, true, std::nullopt,
               QStringLiteral("delivered")},
        Resend{"lost in a restart",
               {QStringLiteral("c1"), false, false, {}, {}, {}},
               true,
               true,
               QStringLiteral("prompt_lost"),
               QStringLiteral("failed")},
        Resend{"failed offline", ended("failed", QStringLiteral("device_offline")), false, true,
               QStringLiteral("prompt_refused"), QStringLiteral("failed")},
        Resend{"failed folder gone", ended("failed", QStringLiteral("workspace_unavailable")),
               false, true, QStringLiteral("prompt_refused"), QStringLiteral("failed")},
        Resend{"failed unregistered", ended("failed", QStringLiteral("registration_disabled")),
               false, true, QStringLiteral("registration_disabled"), QStringLiteral("failed")},
        Resend{"stopped", ended("stopped", QStringLiteral("stopped")), false, true,
               QStringLiteral("stopped"), QStringLiteral("stopped")},
        Resend{"stopped without a code", ended("stopped", std::nullopt), false, true,
               QStringLiteral("stopped"), QStringLiteral("stopped")},
        Resend{"failed without a code", ended("failed", std::nullopt), false, true,
               QStringLiteral("prompt_refused"), QStringLiteral("failed")}));

TEST_F(CommandsTest, LostPromptIsReportedOnceAndRecorded)
{
    SessionMeta meta = record();
    // Handed over but without an outcome, as a host leaves it when it ends before the answer came.
    meta.commands.append({QStringLiteral("c1"), true, false, {}, {}, {}});
    session = open(meta, false);
    session->command(frame(QStringLiteral("c1")), prompt(QStringLiteral("hi")));
    const QJsonObject failed = journaled(QStringLiteral("prompt_failed")).value(0);
    EXPECT_EQ(failed.value(QStringLiteral("message")).toString(),
              QStringLiteral("The host restarted before Pi answered this prompt. Review the "
                             "transcript before sending it again."));
    // Storing the code closes the command, so the next resend finds an ended one and does not
    // report the loss afresh.
    EXPECT_EQ(stored().commands.first().voda, QStringLiteral("prompt_lost"));

    // Sent again, it is an ended command now.
    session->command(frame(QStringLiteral("c1")), prompt(QStringLiteral("hi")));
    // The code is the same as before but the text differs: the first told of the restart, this one
    // says that the prompt has already ended.
    EXPECT_EQ(journaled(QStringLiteral("prompt_failed"))
                  .value(1)
                  .value(QStringLiteral("message"))
                  .toString(),
              QStringLiteral("This prompt already ended on this computer without running. Send it "
                             "again as a new prompt."));
    EXPECT_EQ(failures(),
              (QStringList{QStringLiteral("prompt_lost"), QStringLiteral("prompt_lost")}));
}

// Each test starts with one admitted command whose message begins with the marker. A user message
// that starts with the same marker begins a watch, which reads the journal file at once and then
// every 100 ms until the marker turns up there or the tries run out.
class MarkerTest : public CommandsTest
{
protected:
    // Must equal the first id inside the marker, as that is how a message is matched to its
    // command.
    static QString id() { return QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000a"); }

    void SetUp() override
    {
        CommandsTest::SetUp();
        resumed();
        session->command(frame(id()), prompt(marker + QStringLiteral("\nhello")));
    }

    void resumed() { session->resume({0, 0}, {0, 0, QString()}); }

    // Content is any JSON value, so tests can pass plain text, a list of parts, or an object that
    // fits neither form.
    static QJsonObject userMessage(const QJsonValue& content, const char* role = "user")
    {
        return {
            {QStringLiteral("type"), QStringLiteral("message_end")},
            {QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), QLatin1String(role)},
                                                    {QStringLiteral("content"), content}}}};
    }

    void seen(const QJsonObject& event) { session->event(QStringLiteral("message_end"), event); }
};

TEST_F(MarkerTest, MarkerInTheJournalIsReported)
{
    // The marker stands on the second line, inside a JSON string where the line break after it is
    // escaped, so it must be found within other text.
    writeJournal("{\"x\":1}\n{\"role\":\"user\",\"content\":\"" + marker.toUtf8() +
                 "\\nhello\"}\n");
    // The first part has no text, so the marker has to be found in the part after it.
    seen(userMessage(
        QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("image")}},
                   QJsonObject{{QStringLiteral("text"), marker + QStringLiteral("\nhello")}}}));
    EXPECT_TRUE(stored().commands.first().marker);
    EXPECT_EQ(journaled(QStringLiteral("command_received")).value(0),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("command_received")},
                           {QStringLiteral("requestKey"), QStringLiteral("vudi:") + id()},
                           {QStringLiteral("commandId"), id()},
                           {QStringLiteral("nonce"),
                            QStringLiteral("9f8e7d6c-0000-4000-8000-00000000000b")}}));
    // Found on the first read, so no timer for another try may remain.
    EXPECT_TRUE(host.manualClock.pendingDelays().isEmpty());
}

TEST_F(MarkerTest, LateMarkerIsFoundOnALaterTryAtTheCapturedGeneration)
{
    seen(userMessage(marker));
    // Together with the read at the start this makes 16 tries without a result, still within the
    // 21 allowed.
    for (int i = 0; i < 15; ++i)
        host.manualClock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(journaled(QStringLiteral("command_received")).isEmpty());
    // A relaunch meanwhile does not move the event to the new generation.
    session->meta().generation = 1;
    writeJournal(marker.toUtf8() + "\n");
    host.manualClock.advance(std::chrono::milliseconds(100));
    ASSERT_EQ(journaled(QStringLiteral("command_received")).size(), 1);
    // The watch keeps the generation it began with, so the event belongs to 0 although the session
    // is at 1 by now.
    EXPECT_EQ(session->journal().back().generation, 0);
}

TEST_F(MarkerTest, WatchGivesUpAfterTwentyOneReads)
{
    seen(userMessage(marker));
    // One read at once and 20 more at 100 ms steps make 21, so the watch lasts two seconds.
    for (int i = 0; i < 20; ++i) {
        // Exactly one try is pending at a time.
        ASSERT_EQ(host.manualClock.pendingDelays(),
                  QList<std::chrono::milliseconds>{std::chrono::milliseconds(100)});
        host.manualClock.advance(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(host.manualClock.pendingDelays().isEmpty());
    // Comes after the last try, so the marker stays unreported even though the file now has it.
    writeJournal(marker.toUtf8() + "\n");
    host.manualClock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(journaled(QStringLiteral("command_received")).isEmpty());
    EXPECT_FALSE(stored().commands.first().marker);
}

TEST_F(MarkerTest, NoWatchWithoutAMatchingOpenCommand)
{
    // Has the nonce of the real marker but the id of a command that was never sent.
    const QString other = QStringLiteral(
        "[Vudi command 11111111-0000-4000-8000-00000000000a 9f8e7d6c-0000-4000-8000-00000000000b]");
    struct Case
    {
        const char* name;
        QJsonObject event;
    };
    const Case cases[] = {
        {"assistant message", userMessage(marker, "assistant")},
        {"no message", QJsonObject{{QStringLiteral("type"), QStringLiteral("message_end")}}},
        {"unknown command", userMessage(other)},
        {"marker not at the start", userMessage(QStringLiteral(" ") + marker)},
        {"content neither text nor list",
         userMessage(QJsonObject{{QStringLiteral("text"), marker}})},
    };
    // Both markers are in the file beforehand, so a watch begun by mistake would report on its
    // first read and leave no timer. That is why each case checks the events as well as the
    // delays.
    writeJournal(marker.toUtf8() + "\n" + other.toUtf8() + "\n");
    for (const Case& c : cases) {
        seen(c.event);
        EXPECT_TRUE(host.manualClock.pendingDelays().isEmpty()) << c.name;
        EXPECT_TRUE(journaled(QStringLiteral("command_received")).isEmpty()) << c.name;
    }
    // Once the marker was seen, the same message starts no new watch.
    seen(userMessage(marker));
    seen(userMessage(marker));
    // Two matching messages give one event, since the first has already marked the command as
    // seen.
    EXPECT_EQ(journaled(QStringLiteral("command_received")).size(), 1);
}

TEST_F(MarkerTest, WatchEndsWithTheSession)
{
    seen(userMessage(marker));
    // Destroyed while the watch has a try pending; a timer that still ran would reach a session
    // that is gone.
    session.reset();
    // Goes past the two seconds a full watch can last.
    host.manualClock.advance(std::chrono::seconds(3));
    EXPECT_TRUE(host.manualClock.pendingDelays().isEmpty());
}

} // namespace
