/*
 * Runs a session's stop against a fake agent that the tests make speak, answer and exit, including
 * stops that overlap the agent's exit or its start. Messages to the agent are read back in order
 * with `agent.next()`; the session's decisions are read from its `stop_result` events and the
 * host's sent frames. The agent works asynchronously, so a test waits with `waitUntil` or
 * `exitDone` until the session has reached a state before acting on it. Sweeps are real unless
 * `scriptSweeps` is set; then they queue up until the test completes them.
 */
#include "tests/host/session/FakeAgentFixture.h"

#include "client/async/Wakeup.h"

namespace {

class AgentStopExitTest : public FakeAgentFixture
{
protected:
    // The generation is read from the session at the call, so the frame is current at that moment
    // and is not refused as stale.
    QJsonObject stopFrame(const QString& key) const
    {
        return {{QStringLiteral("type"), QStringLiteral("stop")},
                {QStringLiteral("chatId"), QString::fromLatin1(chat)},
                {QStringLiteral("requestKey"), key},
                {QStringLiteral("generation"), session->meta().generation}};
    }

    static QJsonObject question(const QString& id)
    {
        return {{QStringLiteral("type"), QStringLiteral("extension_ui_request")},
                {QStringLiteral("id"), id},
                {QStringLiteral("method"), QStringLiteral("confirm")}};
    }

    QList<QJsonObject> results() const
    {
        QList<QJsonObject> found;
        for (const AgentSession::Entry& entry : events(QStringLiteral("stop_result")))
            found.append(entry.event);
        return found;
    }

    // `cleanup` is `unconfirmed` whatever `confirmed` says, so the two must not be read as one
    // value. The generation is fixed at 1, so the session has to be at 1 when the result is
    // recorded.
    static QJsonObject result(const QString& key, bool confirmed, int killed)
    {
        return {{QStringLiteral("type"), QStringLiteral("stop_result")},
                {QStringLiteral("by"), QStringLiteral("vudi")},
                {QStringLiteral("requestKey"), key},
                {QStringLiteral("generation"), 1},
                {QStringLiteral("confirmed"), confirmed},
                {QStringLiteral("cleanup"), QStringLiteral("unconfirmed")},
                {QStringLiteral("abortAcked"), false},
                {QStringLiteral("killed"), killed}};
    }
};

TEST_F(AgentStopExitTest, RunningAgentIsClearedQuestionsCancelledAndAborted)
{
    FakeAgent& agent = readyAgent();
    agent.say(question(QStringLiteral("q1")));
    // The question must be registered before the stop, or there would be nothing to cancel.
    ASSERT_TRUE(waitUntil([this] { return session->questionCount() == 1; }));
    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));

    // The order matters: the queue is cleared first, the open question is cancelled next, and the
    // abort comes last.
    EXPECT_EQ(agent.next(), (QJsonObject{{QStringLiteral("type"), QStringLiteral("clear_queue")}}));
    EXPECT_EQ(agent.next(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("extension_ui_response")},
                           {QStringLiteral("id"), QStringLiteral("q1")},
                           {QStringLiteral("cancelled"), true}}));
    // Kept whole because `agent.answer` needs the request it replies to; the comparison covers its
    // type alone.
    const QJsonObject abort = agent.next();
    EXPECT_EQ(abort.value(QStringLiteral("type")).toString(), QStringLiteral("abort"));
    agent.answer(abort, true);

    // The real sweep spares the agent itself, the only process with its marker.
    ASSERT_TRUE(waitUntil([this] { return !results().isEmpty(); }));
    QJsonObject expected = result(QStringLiteral("s1"), true, 0);
    expected.insert(QStringLiteral("abortAcked"), true);
    EXPECT_EQ(results(), QList<QJsonObject>{expected});
    EXPECT_TRUE(session->ready());
    EXPECT_FALSE(agent.gone);
}

TEST_F(AgentStopExitTest, AnswerToAQuestionExpiredByTheExitIsInvalid)
{
    FakeAgent& agent = readyAgent();
    agent.say(question(QStringLiteral("q1")));
    ASSERT_TRUE(waitUntil([this] { return session->questionCount() == 1; }));
    agent.exit(0);
    // The exit must be complete first, as it is what expires `q1`. A question expired this way
    // answers `invalid`, whereas one cancelled by a stop answers `already_resolved`.
    ASSERT_TRUE(exitDone());
    session->answer({{QStringLiteral("questionId"), QStringLiteral("q1")},
                     {QStringLiteral("requestKey"), QStringLiteral("k1")},
                     {QStringLiteral("response"), QJsonObject{{QStringLiteral("confirmed"), true}}},
                     {QStringLiteral("generation"), 1}});

    EXPECT_EQ(
        host.sent(QStringLiteral("answer.ack")),
        (QList<QJsonObject>{QJsonObject{{QStringLiteral("type"), QStringLiteral("answer.ack")},
                                        {QStringLiteral("chatId"), QString::fromLatin1(chat)},
                                        {QStringLiteral("questionId"), QStringLiteral("q1")},
                                        {QStringLiteral("requestKey"), QStringLiteral("k1")},
                                        {QStringLiteral("status"), QStringLiteral("invalid")}}}));
}

TEST_F(AgentStopExitTest, StopDuringTheExitWaitsForItsSweepAndLaterStopsRecheck)
{
    FakeAgent& agent = readyAgent();
    const QString marker = agent.env(QStringLiteral("VELQUARIN_HOST_SESSION"));
    ASSERT_FALSE(marker.isEmpty());
    // Set before the exit, so that the exit's own sweep lands in `sweeps` and stays open, which
    // holds the session in its cleaning state.
    session->scriptSweeps = true;
    agent.exit(0);
    ASSERT_TRUE(waitUntil([this] { return !session->sweeps.isEmpty(); }));
    ASSERT_TRUE(session->cleaning());

    session->stop(stopFrame(QStringLiteral("s1")), QStringLiteral("vudi"));
    EXPECT_TRUE(results().isEmpty());
    // Still one sweep: the stop starts none of its own and takes the outcome of the exit's.
    ASSERT_EQ(session->sweeps.size(), 1);
    // Copied before `takeFirst` removes the entry, because the second sweep is compared with it
    // below.
    const LaunchMark launch = session->sweeps.first().launch;
    EXPECT_EQ(launch.marker, marker);
    session->sweeps.takeFirst().done(false, 2);

    EXPECT_EQ(results(), QList<QJsonObject>{result(QStringLiteral("s1"), false, 2)});
    EXPECT_LT(eventTypes().indexOf(QStringLiteral("engine_exited")),
              eventTypes().indexOf(QStringLiteral("stop_result")));
    // The failed sweep leaves the run's marker unresolved, and that is what gives the next stop
    // something to sweep.
    EXPECT_EQ(session->unresolved().keys(), QStringList{marker});

    // With no agent left, the next stop sweeps the earlier run's marker again, sparing nothing.
    session->stop(stopFrame(QStringLiteral("s2")), QStringLiteral("vudi"));
    ASSERT_EQ(session->sweeps.size(), 1);
    EXPECT_EQ(session->sweeps.first().launch.marker, marker);
    EXPECT_EQ(session->sweeps.first().launch.since, launch.since) << "the launch's own moment";
    EXPECT_EQ(session->sweeps.first().keep, std::nullopt);
    session->sweeps.takeFirst().done(true, 1);

    EXPECT_EQ(results().value(1), result(QStringLiteral("s2"), true, 1));
    EXPECT_TRUE(session->unresolved().isEmpty());
    EXPECT_EQ(host.sent(QStringLiteral("stop.ack")).size(), 2);
}

TEST_F(AgentStopExitTest, StopDuringTheInstallationAbandonsTheStart)
{
    // The gate must be in place before the prompt is admitted, so that the start is held at the
    // installation.
    host.runtimeGate = std::make_shared<Wakeup>();
    admit(QStringLiteral("c-1"));
    ASSERT_TRUE(session->starting());
    session->stop({}, QStringLiteral("host"));

    EXPECT_FALSE(session->starting());
    const QList<QJsonObject> finished = results();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.first().value(QStringLiteral("confirmed")).toBool());
    EXPECT_EQ(events(QStringLiteral("prompt_failed")).size(), 1);

    // Opening the gate after the stop lets the held installation go on; the abandoned start must
    // still launch nothing.
    host.runtimeGate->fire();
    EXPECT_FALSE(session->agentPid());
    EXPECT_EQ(launches(), 0u);
}

} // namespace
