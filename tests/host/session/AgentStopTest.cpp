/*
 * Drives a session's stop step by step with scripted requests, writes and sweeps and a manual
 * clock, so that each order of events can be played exactly. With a ready agent and no prompt in
 * flight, a stop writes `clear_queue`, cancels open questions, sends an abort, sweeps once the
 * abort is answered, and then records a `stop_result`. A prompt in flight puts an abort before all
 * this and delays the rest until the prompt is answered or 30 seconds pass. Tests play the other
 * side through `answerCall` and `sweepNext`, then compare the journal, the open calls and the
 * host's frames.
 */
#include "tests/host/session/SessionFixture.h"

#include <QRegularExpression>
#include <ostream>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace AgentStopTestLocal {

namespace {

using std::chrono::seconds;

// The default generation 0 is the one a session opened by `SetUp` has, so frames without an
// explicit generation are accepted until a test changes it.
QJsonObject stopFrame(const QString& key, const QJsonValue& generation = 0)
{
    return {{QStringLiteral("type"), QStringLiteral("stop")},
            {QStringLiteral("chatId"), QStringLiteral("chat-1")},
            {QStringLiteral("requestKey"), key},
            {QStringLiteral("generation"), generation}};
}

QJsonObject commandFrame(const QString& id, qint64 generation)
{
    return {{QStringLiteral("type"), QStringLiteral("command")},
            {QStringLiteral("chatId"), QStringLiteral("chat-1")},
            {QStringLiteral("commandId"), id},
            {QStringLiteral("kind"), QStringLiteral("prompt")},
            {QStringLiteral("generation"), generation}};
}

QJsonObject response(bool success)
{
    return {{QStringLiteral("type"), QStringLiteral("response")},
            {QStringLiteral("success"), success}};
}

QJsonObject typed(const char* type)
{
    return {{QStringLiteral("type"), QLatin1String(type)}};
}

// `confirmed` and `abortAcked` are separate because either can hold without the other: with no
// agent a stop is confirmed with no abort acknowledged, and an acknowledged abort followed by an
// unclean sweep stays unconfirmed.
QJsonObject result(const QString& by, const QString& key, bool confirmed, bool abortAcked,
                   int killed, qint64 generation = 0)
{
    return {{QStringLiteral("type"), QStringLiteral("stop_result")},
            {QStringLiteral("by"), by},
            {QStringLiteral("requestKey"), key},
            {QStringLiteral("generation"), generation},
            {QStringLiteral("confirmed"), confirmed},
            {QStringLiteral("cleanup"), QStringLiteral("unconfirmed")},
            {QStringLiteral("abortAcked"), abortAcked},
            {QStringLiteral("killed"), killed}};
}

// Carries neither `abortAcked` nor `killed`; those appear in the journalled result alone.
QJsonObject ack(const QString& key, bool confirmed, qint64 generation = 0)
{
    return {{QStringLiteral("type"), QStringLiteral("stop.ack")},
            {QStringLiteral("chatId"), QStringLiteral("chat-1")},
            {QStringLiteral("generation"), generation},
            {QStringLiteral("requestKey"), key},
            {QStringLiteral("confirmed"), confirmed},
            {QStringLiteral("cleanup"), QStringLiteral("unconfirmed")}};
}

class StopTest : public SessionFixture
{
protected:
    void SetUp() override { session = open(record()); }

    // An agent process that finished its handshake.
    void readyAgent()
    {
        // This pid is what the sweeps are later expected to spare, seen as `keep == 4242`.
        session->pid = 4242;
        session->makeReady();
    }

    // Uses the session's present generation, so the command is never stale. With a ready agent
    // that is free it goes out as a `prompt` call; otherwise it waits in the queue.
    void admit(const QString& id)
    {
        session->command(commandFrame(id, session->generation()),
                         {{QStringLiteral("message"), QStringLiteral("go")}});
    }

    // The question belongs to the generation the session has at this moment, which decides whether
    // a later stop cancels it.
    void ask(const QString& id)
    {
        session->event(QStringLiteral("extension_ui_request"),
                       {{QStringLiteral("type"), QStringLiteral("extension_ui_request")},
                        {QStringLiteral("id"), id},
                        {QStringLiteral("method"), QStringLiteral("confirm")}});
    }

    QStringList types() const
    {
        QStringList result;
        for (const AgentSession::Entry& entry : session->journal())
            result.append(entry.event.value(QStringLiteral("type")).toString());
        return result;
    }

    QList<QJsonObject> journaled(const QString& type) const { return eventsOf(*session, type); }

    // Lists the open requests, oldest first. An answered one has left `calls`, so this is not a
    // history of what was sent.
    QStringList requests() const
    {
        QStringList result;
        for (const ScriptedSession::Call& call : session->calls)
            result.append(call.request.value(QStringLiteral("type")).toString());
        return result;
    }

    // Answers the request at `index` among the open ones.
    void answerCall(qsizetype index, const QJsonObject& answer)
    {
        // The call is taken out before its answer runs, so requests made in response are appended
        // to a list that no longer holds it. Later indexes shift down by one: after answering 0,
        // the former 1 is at 0.
        session->calls.takeAt(index).answer(answer);
    }

    std::unique_ptr<ScriptedSession> session;
};

TEST_F(StopTest, StopWithNothingRunningIsConfirmedAtOnce)
{
    // Marks the session as running although no process id is set, so the stop has a running state
    // to clear but no agent to abort or sweep.
    session->event(QStringLiteral("agent_start"), typed("agent_start"));
    ASSERT_TRUE(session->running());
    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));

    EXPECT_EQ(
        journaled(QStringLiteral("stop_requested")),
        (QList<QJsonObject>{QJsonObject{{QStringLiteral("type"), QStringLiteral("stop_requested")},
                                        {QStringLiteral("by"), QStringLiteral("vudi")},
                                        {QStringLiteral("requestKey"), QStringLiteral("s1")}}}));
    EXPECT_EQ(
        journaled(QStringLiteral("stop_result")),
        (QList<QJsonObject>{result(QStringLiteral("vudi"), QStringLiteral("s1"), true, false, 0)}));
    EXPECT_EQ(host.sent(QStringLiteral("stop.ack")),
              (QList<QJsonObject>{ack(QStringLiteral("s1"), true)}));
    EXPECT_TRUE(session->calls.isEmpty());
    EXPECT_TRUE(session->writes.isEmpty());
    EXPECT_TRUE(session->sweeps.isEmpty());
    EXPECT_FALSE(session->running());
}

TEST_F(StopTest, HostStopHasItsOwnKeyAndNoAcknowledgement)
{
    session->meta().generation = 5;
    // The empty frame brings neither key nor generation. The session makes up a key, `stop:`
    // followed by a UUID, and accepts the stop at generation 5, while a Vudi frame without a
    // usable generation is refused.
    session->stop({}, QStringLiteral("host"));

    const QJsonObject requested = journaled(QStringLiteral("stop_requested")).value(0);
    const QString key = requested.value(QStringLiteral("requestKey")).toString();
    static const QRegularExpression pattern(
        QStringLiteral("^stop:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    EXPECT_TRUE(pattern.match(key).hasMatch()) << key.toStdString();
    EXPECT_EQ(requested.value(QStringLiteral("by")).toString(), QStringLiteral("host"));
    // The result must carry the same generated key as the request, as it is the link between the
    // two entries.
    EXPECT_EQ(journaled(QStringLiteral("stop_result")),
              (QList<QJsonObject>{result(QStringLiteral("host"), key, true, false, 0, 5)}));
    EXPECT_TRUE(host.frames.isEmpty());
}

// One refused generation, tried against a session at 3. It is a JSON value rather than a number so
// that a row can also hold null or text.
struct Stale
{
    const char* name;
    QJsonValue generation;
};

// Found by GoogleTest through the argument's type, so it has to stay in the same namespace as
// `Stale`; failures then print the row's name.
void PrintTo(const Stale& row, std::ostream* out)
{
    *out << row.name;
}

class StaleTest : public StopTest, public ::testing::WithParamInterface<Stale>
{};

TEST_P(StaleTest, OnlyTheErrorIsSent)
{
    session->meta().generation = 3;
    // With no agent the prompt stays queued, which gives a wrongly accepted stop something to
    // fail. Its receipt is cleared below so that the error is the sole frame left.
    admit(QStringLiteral("c1"));
    const QStringList before = types();
    host.frames.clear();
    session->stop(stopFrame(QStringLiteral("s1"), GetParam().generation), QStringLiteral("vudi"));

    EXPECT_EQ(host.frames,
              (QList<QJsonObject>{QJsonObject{
                  {QStringLiteral("type"), QStringLiteral("error")},
                  {QStringLiteral("voda"), QStringLiteral("stale_generation")},
                  {QStringLiteral("message"), QStringLiteral("The session is at generation 3.")},
                  {QStringLiteral("ref"), QStringLiteral("s1")}}}));
    // A refused stop leaves no trace: not even `stop_requested` is journalled, and `c1` is still
    // queued.
    EXPECT_EQ(types(), before);
    EXPECT_EQ(session->queued(), 1);
}

// Equality is required, so 4 is refused just as 2 is. The `missing` row sends a null generation,
// and the text "3" does not count as the number 3.
INSTANTIATE_TEST_SUITE_P(Stops, StaleTest,
                         ::testing::Values(Stale{"older", 2}, Stale{"newer", 4},
                                           Stale{"missing", QJsonValue()},
                                           Stale{"text", QStringLiteral("3")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StopTest, InFlightPromptIsAbortedThenCleanedUpAfterItsAnswer)
{
    readyAgent();
    session->event(QStringLiteral("agent_start"), typed("agent_start"));
    // The first prompt goes to the agent at once and the other three queue behind it, so the stop
    // meets both kinds.
    for (const char* id : {"c1", "c2", "c3", "c4"})
        admit(QLatin1String(id));
    ASSERT_EQ(session->inFlight(), QStringLiteral("c1"));
    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));

    const QList<QJsonObject> failed = journaled(QStringLiteral("prompt_failed"));
    ASSERT_EQ(failed.size(), 3);
    for (qsizetype i = 0; i < failed.size(); ++i) {
        // Queued prompts fail in their order: `i` from 0 to 2 gives c2, c3 and c4. `c1` is not
        // among them, as it has already been handed over.
        EXPECT_EQ(failed.at(i).value(QStringLiteral("commandId")).toString(),
                  QStringLiteral("c%1").arg(i + 2));
        EXPECT_EQ(failed.at(i).value(QStringLiteral("voda")).toString(), QStringLiteral("stopped"));
        EXPECT_EQ(failed.at(i).value(QStringLiteral("message")).toString(),
                  QStringLiteral("Stopped before it reached Pi."));
    }
    EXPECT_EQ(types().mid(types().indexOf(QStringLiteral("stop_requested"))),
              (QStringList{QStringLiteral("stop_requested"), QStringLiteral("prompt_failed"),
                           QStringLiteral("prompt_failed"), QStringLiteral("prompt_failed")}));
    // The abort goes out at once, while `clear_queue` is held back until the prompt is answered.
    EXPECT_EQ(requests(), (QStringList{QStringLiteral("prompt"), QStringLiteral("abort")}));
    EXPECT_EQ(session->calls.at(1).timeout, seconds(30));
    EXPECT_TRUE(session->writes.isEmpty());

    // The abort's own answer changes nothing; the prompt's answer starts the clean-up.
    answerCall(1, response(true));
    EXPECT_TRUE(session->writes.isEmpty());
    answerCall(0, response(true));
    EXPECT_EQ(session->writes, QList<QJsonObject>{typed("clear_queue")});
    // This is a second abort, sent by the clean-up; the first was answered above. Its answer is
    // the one that starts the sweep.
    EXPECT_EQ(requests(), QStringList{QStringLiteral("abort")});
    EXPECT_EQ(session->calls.first().timeout, seconds(30));
    EXPECT_TRUE(journaled(QStringLiteral("stop_result")).isEmpty());

    answerCall(0, response(true));
    ASSERT_EQ(session->sweeps.size(), 1);
    // The agent outlives a stop, so the sweep is told to spare its process.
    EXPECT_EQ(session->sweeps.first().keep, 4242);
    EXPECT_TRUE(journaled(QStringLiteral("stop_result")).isEmpty());
    session->sweepNext(true, 2);

    EXPECT_EQ(types().last(), QStringLiteral("stop_result"));
    EXPECT_EQ(
        journaled(QStringLiteral("stop_result")),
        (QList<QJsonObject>{result(QStringLiteral("vudi"), QStringLiteral("s1"), true, true, 2)}));
    EXPECT_EQ(host.sent(QStringLiteral("stop.ack")),
              (QList<QJsonObject>{ack(QStringLiteral("s1"), true)}));
    EXPECT_FALSE(session->running());
    // The 30 s patience ended with the prompt's answer.
    EXPECT_TRUE(host.manualClock.pendingDelays().isEmpty());
}

TEST_F(StopTest, CleanUpCancelsTheCurrentGenerationsQuestions)
{
    readyAgent();
    // Asked at generation 0, before the step to 1, so the stop at generation 1 leaves it open. It
    // is the one question still counted at the end.
    ask(QStringLiteral("old"));
    session->meta().generation = 1;
    ask(QStringLiteral("b"));
    ask(QStringLiteral("a"));
    session->stop({}, QStringLiteral("host"));

    const auto cancel = [](const char* id) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("extension_ui_response")},
                           {QStringLiteral("id"), QLatin1String(id)},
                           {QStringLiteral("cancelled"), true}};
    };
    // The cancellations go out in order of id, not of asking: `b` was asked first, yet `a` is
    // cancelled first.
    EXPECT_EQ(session->writes,
              (QList<QJsonObject>{typed("clear_queue"), cancel("a"), cancel("b")}));
    EXPECT_EQ(journaled(QStringLiteral("question_resolved")).value(0),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("question_resolved")},
                           {QStringLiteral("id"), QStringLiteral("a")},
                           {QStringLiteral("outcome"), QStringLiteral("cancelled")},
                           {QStringLiteral("by"), QStringLiteral("host")},
                           {QStringLiteral("reason"), QStringLiteral("stop")}}));
    EXPECT_EQ(session->questionCount(), 1);
    EXPECT_EQ(requests(), QStringList{QStringLiteral("abort")});

    // A later answer to a cancelled question hears who cancelled it; no response was given.
    session->answer({{QStringLiteral("questionId"), QStringLiteral("a")},
                     {QStringLiteral("requestKey"), QStringLiteral("k1")},
                     {QStringLiteral("response"), QJsonObject{{QStringLiteral("confirmed"), true}}},
                     {QStringLiteral("generation"), 1}});
    const QJsonObject answered = host.sent(QStringLiteral("answer.ack")).value(0);
    EXPECT_EQ(answered.value(QStringLiteral("status")).toString(),
              QStringLiteral("already_resolved"));
    EXPECT_EQ(answered.value(QStringLiteral("resolvedBy")).toString(), QStringLiteral("host"));
    EXPECT_FALSE(answered.contains(QStringLiteral("response")));
}

TEST_F(StopTest, StopsArrivingMeanwhileAreAnsweredTogether)
{
    readyAgent();
    session->event(QStringLiteral("agent_start"), typed("agent_start"));
    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));
    session->stop(stopFrame(QStringLiteral("s2")), QStringLiteral("vudi"));
    // A host stop may bring its own key, which is then used instead of a generated one.
    session->stop({{QStringLiteral("requestKey"), QStringLiteral("h1")}}, QStringLiteral("host"));

    EXPECT_EQ(journaled(QStringLiteral("stop_requested")).size(), 3);
    // The later stops are journalled but start no work: there is still one abort, one
    // `clear_queue` and, below, one sweep, whose outcome is copied into all three results.
    EXPECT_EQ(requests(), QStringList{QStringLiteral("abort")});
    EXPECT_EQ(session->writes, QList<QJsonObject>{typed("clear_queue")});
    answerCall(0, response(false));
    ASSERT_EQ(session->sweeps.size(), 1);
    session->sweepNext(false, 3);

    EXPECT_EQ(journaled(QStringLiteral("stop_result")),
              (QList<QJsonObject>{
                  result(QStringLiteral("vudi"), QStringLiteral("s1"), false, false, 3),
                  result(QStringLiteral("vudi"), QStringLiteral("s2"), false, false, 3),
                  result(QStringLiteral("host"), QStringLiteral("h1"), false, false, 3)}));
    // Two acknowledgements for three stops, since the host's stop gets none.
    EXPECT_EQ(
        host.sent(QStringLiteral("stop.ack")),
        (QList<QJsonObject>{ack(QStringLiteral("s1"), false), ack(QStringLiteral("s2"), false)}));
    // An unconfirmed stop leaves the running state as it was; a confirmed one clears it.
    EXPECT_TRUE(session->running());
}

// One combination of the abort's answer and the sweep's outcome, with the `confirmed` value they
// must lead to.
struct Sweeping
{
    const char* name;
    bool abortAnswer;
    bool clean;
    bool confirmed;
};

void PrintTo(const Sweeping& row, std::ostream* out)
{
    *out << row.name;
}

class SweepTest : public StopTest, public ::testing::WithParamInterface<Sweeping>
{};

TEST_P(SweepTest, ConfirmedNeedsAnAcknowledgedAbortAndACleanSweep)
{
    const Sweeping& row = GetParam();
    readyAgent();
    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));
    // The negative case has no `success` field at all, which must count as not acknowledged. The
    // sweep still follows, so its killed count of 1 is reported either way.
    answerCall(0, row.abortAnswer ? response(true) : typed("response"));
    session->sweepNext(row.clean, 1);

    EXPECT_EQ(journaled(QStringLiteral("stop_result")),
              (QList<QJsonObject>{result(QStringLiteral("vudi"), QStringLiteral("s1"),
                                         row.confirmed, row.abortAnswer, 1)}));
    EXPECT_EQ(host.sent(QStringLiteral("stop.ack")),
              (QList<QJsonObject>{ack(QStringLiteral("s1"), row.confirmed)}));
}

// `confirmed` is true in the first row alone; each of the others lacks one of the two conditions.
INSTANTIATE_TEST_SUITE_P(Stops, SweepTest,
                         ::testing::Values(Sweeping{"acknowledged_and_clean", true, true, true},
                                           Sweeping{"acknowledged_but_left_over", true, false,
                                                    false},
                                           Sweeping{"answer_without_success", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StopTest, UnansweredAbortSweepsEarlyAndFinishesOnItsTimeOut)
{
    readyAgent();
    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));
    // The early sweep is due 5 seconds after the abort: nothing at 4, one sweep at 4 + 1.
    host.manualClock.advance(seconds(4));
    EXPECT_TRUE(session->sweeps.isEmpty());
    host.manualClock.advance(seconds(1));
    ASSERT_EQ(session->sweeps.size(), 1);
    EXPECT_EQ(session->sweeps.first().keep, 4242);
    // The early sweep's result decides nothing.
    session->sweepNext(true, 1);
    EXPECT_TRUE(journaled(QStringLiteral("stop_result")).isEmpty());

    // 5 + 25 reaches the abort's 30 second limit. The scripted call does not expire by itself, so
    // the test delivers the time-out's failed response.
    host.manualClock.advance(seconds(25));
    answerCall(
        0, QJsonObject{{QStringLiteral("type"), QStringLiteral("response")},
                       {QStringLiteral("success"), false},
                       {QStringLiteral("error"), QStringLiteral("Pi did not answer in time.")}});
    ASSERT_EQ(session->sweeps.size(), 1);
    EXPECT_EQ(session->sweeps.first().keep, 4242);
    // The final count is 0, so the process killed by the early sweep is not added. Though this
    // sweep is clean, the stop stays unconfirmed because the abort was never acknowledged.
    session->sweepNext(true, 0);
    EXPECT_EQ(journaled(QStringLiteral("stop_result")),
              (QList<QJsonObject>{
                  result(QStringLiteral("vudi"), QStringLiteral("s1"), false, false, 0)}));
}

TEST_F(StopTest, PromptlyAnsweredAbortSkipsTheEarlySweep)
{
    readyAgent();
    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));
    host.manualClock.advance(seconds(2));
    answerCall(0, response(true));
    // 2 + 10 seconds passes the 5 second mark. The one sweep is the one the answer started, and no
    // timer is left, so the early sweep was called off.
    host.manualClock.advance(seconds(10));
    EXPECT_EQ(session->sweeps.size(), 1);
    EXPECT_TRUE(host.manualClock.pendingDelays().isEmpty());
}

class StartingTest : public StopTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(StartingTest, StartingAgentIsSparedBySweep)
{
    const bool clean = GetParam();
    // A pid without `makeReady` is an agent still starting. It can't be sent requests yet, so the
    // stop goes straight to the sweep.
    session->pid = 77;
    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));

    EXPECT_TRUE(session->calls.isEmpty());
    EXPECT_TRUE(session->writes.isEmpty());
    ASSERT_EQ(session->sweeps.size(), 1);
    EXPECT_EQ(session->sweeps.first().keep, 77);
    session->sweepNext(clean, clean ? 0 : 2);
    // Here `confirmed` follows the sweep alone. `abortAcked` is false in both cases, but as no
    // abort was sent this does not count against the stop.
    EXPECT_EQ(journaled(QStringLiteral("stop_result")),
              (QList<QJsonObject>{result(QStringLiteral("vudi"), QStringLiteral("s1"), clean, false,
                                         clean ? 0 : 2)}));
}

INSTANTIATE_TEST_SUITE_P(Stops, StartingTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "clean" : "left_over");
});

TEST_F(StopTest, PromptAdmittedDuringAStopIsDeliveredAfterItsFinish)
{
    readyAgent();
    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));
    // Admitted after the stop, so it is not failed with `stopped` but waits until the stop has
    // finished, through both the abort's answer and the sweep.
    admit(QStringLiteral("c1"));
    EXPECT_EQ(session->queued(), 1);
    EXPECT_EQ(requests(), QStringList{QStringLiteral("abort")});

    answerCall(0, response(true));
    EXPECT_EQ(session->queued(), 1);
    session->sweepNext(true, 0);

    EXPECT_EQ(session->queued(), 0);
    EXPECT_EQ(session->inFlight(), QStringLiteral("c1"));
    EXPECT_EQ(requests(), QStringList{QStringLiteral("prompt")});
    // Vudi hears of the hand-over only after the stop's acknowledgement.
    QStringList frames;
    // Journal events are also sent as frames, so they are left out to show the order: receipt for
    // the admission, acknowledgement of the stop, receipt for the hand-over.
    for (const QJsonObject& frame : host.frames)
        if (frame.value(QStringLiteral("type")) != QStringLiteral("session.event"))
            frames.append(frame.value(QStringLiteral("type")).toString());
    EXPECT_EQ(frames, (QStringList{QStringLiteral("receipt"), QStringLiteral("stop.ack"),
                                   QStringLiteral("receipt")}));
}

TEST_F(StopTest, PromptUnansweredForThirtySecondsFinishesUnconfirmed)
{
    readyAgent();
    admit(QStringLiteral("c1"));
    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));
    admit(QStringLiteral("c2"));
    // The limit is checked from both sides: nothing at 29 seconds, the unconfirmed result at 29 +
    // 1. No sweep has run by then, so the early sweep does not apply while the stop waits for a
    // prompt.
    host.manualClock.advance(seconds(29));
    EXPECT_TRUE(journaled(QStringLiteral("stop_result")).isEmpty());
    host.manualClock.advance(seconds(1));

    EXPECT_EQ(journaled(QStringLiteral("stop_result")),
              (QList<QJsonObject>{
                  result(QStringLiteral("vudi"), QStringLiteral("s1"), false, false, 0)}));
    EXPECT_EQ(host.sent(QStringLiteral("stop.ack")),
              (QList<QJsonObject>{ack(QStringLiteral("s1"), false)}));
    EXPECT_TRUE(session->sweeps.isEmpty());
    EXPECT_TRUE(session->writes.isEmpty());
    // `c2` stays queued even though the stop has finished, because `c1` is still unanswered.
    EXPECT_EQ(session->queued(), 1);

    // The late answer clears and aborts after all, then delivery goes on; the clean-up never runs.
    answerCall(1, response(true));
    answerCall(0, response(true));
    EXPECT_EQ(session->writes, QList<QJsonObject>{typed("clear_queue")});
    // This abort is the second one, and `c2` follows it without waiting for its answer.
    EXPECT_EQ(requests(), (QStringList{QStringLiteral("abort"), QStringLiteral("prompt")}));
    EXPECT_EQ(session->inFlight(), QStringLiteral("c2"));
    // Answers that second abort. As the stop already has its result, this must start no sweep and
    // add no second `stop_result`.
    answerCall(0, response(true));
    EXPECT_TRUE(session->sweeps.isEmpty());
    EXPECT_EQ(journaled(QStringLiteral("stop_result")).size(), 1);
}

TEST_F(StopTest, PromptAnsweredInTimeLeavesNoUnconfirmedFinish)
{
    readyAgent();
    admit(QStringLiteral("c1"));
    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));
    host.manualClock.advance(seconds(10));
    answerCall(0, response(true));
    // 10 + 60 seconds is well past the 30 second limit, which the prompt's answer must have
    // cancelled. The stop now waits on the clean-up's abort, which the script leaves unanswered,
    // so no result may appear.
    host.manualClock.advance(seconds(60));

    EXPECT_TRUE(journaled(QStringLiteral("stop_result")).isEmpty());
    // The first abort was never answered and is still open; the second came from the clean-up.
    EXPECT_EQ(requests(), (QStringList{QStringLiteral("abort"), QStringLiteral("abort")}));
}

} // namespace

} // namespace AgentStopTestLocal
