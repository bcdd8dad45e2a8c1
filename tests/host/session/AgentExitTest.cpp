/*
 * Checks what a session does when its agent process ends, whether by itself, by a signal, at the
 * host's request or before it was ever ready. A fake agent process is launched and steered by the
 * tests, while waits and kill deadlines run on a manual clock that the tests move forward. After
 * an exit the session settles open prompts, questions and calls, has the leftovers of that launch
 * swept, and journals engine_exited. It then stays idle or starts another agent for queued work.
 * Some tests script the sweeps, to decide their results and see their order; one runs a real
 * sweep.
 */
#include "host/runtime/ProcessTable.h"
#include "tests/host/session/FakeAgentFixture.h"

#include <csignal>

namespace {

using namespace std::chrono_literals;

// Adds shorthand for reading the journal to the fake agent fixture.
class AgentExitTest : public FakeAgentFixture
{
protected:
    QJsonObject exitEvent() const { return events(QStringLiteral("engine_exited")).value(0).event; }
    // Index of the first event of this type, or -1 if there is none. Check that an event exists
    // before comparing positions, as -1 would count as the earliest.
    qsizetype position(const QString& type) const { return eventTypes().indexOf(type); }
};

// One way for an agent to end and what the session must report and keep afterwards.
struct ExitRow
{
    const char* name;
    bool running;
    // Written by the agent before it ends; its tail becomes part of the error that is kept.
    QByteArray stderrText;
    // An exit code, or none: killed with SIGKILL.
    std::optional<int> code;
    QString reason;
    // The exit code when the reason is "exit", the signal number when it is "signal".
    int status;
    // The error kept afterwards; none when the exit counts as clean.
    std::optional<QString> error;
};

// Lets GoogleTest name the row in failure messages instead of dumping its bytes.
void PrintTo(const ExitRow& row, std::ostream* out)
{
    *out << row.name;
}

class AgentExitRowTest : public AgentExitTest, public ::testing::WithParamInterface<ExitRow>
{};

// Goes through one exit with a call still open, then checks that the session has let go of
// everything tied to the agent and could start afresh.
TEST_P(AgentExitRowTest, ExitIsReportedAndLeavesTheSessionIdle)
{
    const ExitRow& row = GetParam();
    FakeAgent& agent = readyAgent();
    if (row.running) {
        agent.say(QJsonObject{{QStringLiteral("type"), QStringLiteral("agent_start")}});
        // The event travels from another process, so the state has to be waited for; without this
        // the exit could come before the turn had begun.
        ASSERT_TRUE(waitUntil([this] { return session->running(); }));
    }
    if (!row.stderrText.isEmpty())
        agent.complain(row.stderrText);
    // An answer the agent will never give.
    QList<QJsonObject> answers;
    session->call(QJsonObject{{QStringLiteral("type"), QStringLiteral("abort")}}, 30s,
                  [&answers](const QJsonObject& answer) { answers.append(answer); });
    // Taken just before the exit, so that the later rise belongs to it.
    const int published = host.published;
    if (row.code)
        agent.exit(*row.code);
    else
        ::kill(pid_t(agent.pid()), SIGKILL);
    ASSERT_TRUE(exitDone());

    // The sweep found nothing left over, hence "empty" is true.
    EXPECT_EQ(exitEvent(), (QJsonObject{
                               {QStringLiteral("type"), QStringLiteral("engine_exited")},
                               {QStringLiteral("reason"), row.reason},
                               {QStringLiteral("voda"), row.status},
                               {QStringLiteral("cleanup"), QStringLiteral("unconfirmed")},
                               {QStringLiteral("empty"), true},
                           }));
    // The first launch raised the generation from 0 to 1, and its exit is journaled under that
    // number.
    EXPECT_EQ(events(QStringLiteral("engine_exited")).first().generation, 1);
    EXPECT_EQ(session->lastError(), row.error);
    // The open call is answered once, with a failure, at the exit and not when its 30 seconds are
    // up.
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("response")},
                           {QStringLiteral("success"), false},
                           {QStringLiteral("error"), QStringLiteral("Pi exited.")}}));
    EXPECT_FALSE(session->running());
    EXPECT_FALSE(session->ready());
    EXPECT_FALSE(session->starting());
    EXPECT_FALSE(session->cleaning());
    EXPECT_FALSE(session->agentPid());
    EXPECT_TRUE(session->unresolved().isEmpty());
    EXPECT_EQ(host.unregistered, 1);
    EXPECT_GT(host.published, published);
}

// An idle agent ending with 0 leaves no error. The same code during a turn does, because the work
// was cut short. A kill is reported as signal 9. Of 9,000 a's followed by 1,000 b's the error
// keeps the b's alone, so long output is cut from the front and its last 1,000 bytes remain.
INSTANTIATE_TEST_SUITE_P(
    Rows, AgentExitRowTest,
    ::testing::Values(ExitRow{"idleClean", false, {}, 0, QStringLiteral("exit"), 0, std::nullopt},
                      ExitRow{"idleFailing", false, "boom\n", 3, QStringLiteral("exit"), 3,
                              QStringLiteral("Pi exited (3). boom\n")},
                      ExitRow{"cleanDuringATurn",
                              true,
                              {},
                              0,
                              QStringLiteral("exit"),
                              0,
                              QStringLiteral("Pi exited (0). ")},
                      ExitRow{"killed", false, "dying\n", std::nullopt, QStringLiteral("signal"), 9,
                              QStringLiteral("Pi exited (9). dying\n")},
                      ExitRow{
                          "longErrorOutput", false, QByteArray(9000, 'a') + QByteArray(1000, 'b'),
                          2, QStringLiteral("exit"), 2,
                          QStringLiteral("Pi exited (2). ") + QString(1000, QLatin1Char('b'))}));

// A client following the journal must see its prompt settled by the time it reads that the agent
// is gone.
TEST_F(AgentExitTest, PromptInFlightFailsBeforeTheExitIsReported)
{
    FakeAgent& agent = readyAgent();
    admit(QStringLiteral("c-1"));
    // Makes sure that the prompt has reached the agent. It is left unanswered, which keeps it in
    // flight when the agent exits.
    ASSERT_EQ(agent.next().value(QStringLiteral("type")).toString(), QStringLiteral("prompt"));
    agent.exit(0);
    ASSERT_TRUE(exitDone());

    const QList<AgentSession::Entry> failed = events(QStringLiteral("prompt_failed"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().event.value(QStringLiteral("voda")).toString(),
              QStringLiteral("engine_error"));
    EXPECT_EQ(failed.first().event.value(QStringLiteral("message")).toString(),
              QStringLiteral("Pi exited."));
    EXPECT_LT(position(QStringLiteral("prompt_failed")), position(QStringLiteral("engine_exited")));
    EXPECT_FALSE(session->delivering());
}

TEST_F(AgentExitTest, OpenQuestionsExpireBeforeTheExitIsReported)
{
    FakeAgent& agent = readyAgent();
    for (const char* id : {"q1", "q2"})
        agent.say(QJsonObject{{QStringLiteral("type"), QStringLiteral("extension_ui_request")},
                              {QStringLiteral("id"), QLatin1String(id)},
                              {QStringLiteral("method"), QStringLiteral("select")}});
    // Both questions must be open before the exit, or there would be nothing to expire.
    ASSERT_TRUE(waitUntil([this] { return session->questionCount() == 2; }));
    agent.exit(0);
    ASSERT_TRUE(exitDone());

    const QList<AgentSession::Entry> expired = events(QStringLiteral("question_resolved"));
    ASSERT_EQ(expired.size(), 2);
    QStringList ids;
    for (const AgentSession::Entry& entry : expired) {
        ids.append(entry.event.value(QStringLiteral("id")).toString());
        EXPECT_EQ(entry.event.value(QStringLiteral("outcome")).toString(),
                  QStringLiteral("expired"));
        EXPECT_EQ(entry.event.value(QStringLiteral("by")).toString(), QStringLiteral("host"));
        EXPECT_EQ(entry.event.value(QStringLiteral("reason")).toString(),
                  QStringLiteral("engine_exited"));
    }
    // The order in which open questions expire is not part of the contract, so the ids are sorted
    // before they are compared.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("q1"), QStringLiteral("q2")}));
    // Looks at the last of the two resolutions, which shows that both come before the exit.
    EXPECT_LT(eventTypes().lastIndexOf(QStringLiteral("question_resolved")),
              position(QStringLiteral("engine_exited")));
    EXPECT_EQ(session->questionCount(), 0);
    for (const char* id : {"q1", "q2"}) {
        // Expired questions are remembered like answered ones, with the host as the resolver.
        ASSERT_TRUE(session->resolved().contains(QLatin1String(id)));
        EXPECT_EQ(session->resolved().value(QLatin1String(id)).outcome, QStringLiteral("expired"));
        EXPECT_EQ(session->resolved().value(QLatin1String(id)).by, QStringLiteral("host"));
    }
}

// The prompt in flight is lost with its agent, but one still waiting in the queue is enough to
// bring up a new agent without any further request.
TEST_F(AgentExitTest, QueuedPromptStartsTheNextAgentAtTheNextGeneration)
{
    FakeAgent& first = readyAgent();
    admit(QStringLiteral("c-1"));
    ASSERT_EQ(first.next().value(QStringLiteral("type")).toString(), QStringLiteral("prompt"));
    admit(QStringLiteral("c-2"));
    first.exit(0);

    // Agents are counted from 0, so this is the second launch.
    FakeAgent* second = agent(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(session->meta().generation, 2);
    // The old agent's exit keeps generation 1 although the session has moved on to 2.
    EXPECT_EQ(events(QStringLiteral("engine_exited")).first().generation, 1);
    // The queued prompt is handed over after the new agent has completed its handshake.
    handshake(*second);
    const QJsonObject prompt = second->next();
    EXPECT_EQ(prompt.value(QStringLiteral("type")).toString(), QStringLiteral("prompt"));
    EXPECT_EQ(prompt.value(QStringLiteral("message")).toString(), QStringLiteral("Hello"));
}

// The agent is ended in the middle of a turn, where even a clean exit would leave an error.
// Because the host asked for it, none is kept.
TEST_F(AgentExitTest, ExitTheHostAskedForIsNoFailure)
{
    FakeAgent& agent = readyAgent();
    agent.say(QJsonObject{{QStringLiteral("type"), QStringLiteral("agent_start")}});
    ASSERT_TRUE(waitUntil([this] { return session->running(); }));
    session->end();
    ASSERT_TRUE(exitDone());
    EXPECT_EQ(exitEvent().value(QStringLiteral("reason")).toString(), QStringLiteral("signal"));
    EXPECT_EQ(exitEvent().value(QStringLiteral("voda")), QJsonValue(SIGTERM));
    EXPECT_FALSE(session->lastError());
}

// end() first sends SIGTERM and gives the agent three seconds; SIGKILL follows if it is still
// there.
TEST_F(AgentExitTest, AgentIgnoringTerminationIsKilledThreeSecondsLater)
{
    FakeAgent& agent = readyAgent();
    // Must come before end(), or the SIGTERM would end the agent at once.
    agent.order(QJsonObject{{QStringLiteral("ignoreTerm"), true}});
    session->end();
    // Still there to acknowledge an order after the SIGTERM.
    agent.order(QJsonObject{{QStringLiteral("reading"), true}});
    EXPECT_FALSE(agent.gone);
    // One millisecond short of the limit. The order that follows makes a round trip to the agent,
    // proving that it is still alive at this point.
    host.manualClock.advance(2999ms);
    agent.order(QJsonObject{{QStringLiteral("reading"), true}});
    EXPECT_FALSE(agent.gone);
    EXPECT_TRUE(session->agentPid());

    // Completes the 3,000 ms, and the kill falls due.
    host.manualClock.advance(1ms);
    ASSERT_TRUE(exitDone());
    EXPECT_EQ(exitEvent().value(QStringLiteral("reason")).toString(), QStringLiteral("signal"));
    EXPECT_EQ(exitEvent().value(QStringLiteral("voda")), QJsonValue(SIGKILL));
    EXPECT_FALSE(session->lastError());
}

TEST_F(AgentExitTest, ShutdownDuringTheInstallationAbandonsTheStart)
{
    // Holds the installation of the runtime open, so that the session is starting but has no
    // process yet.
    host.runtimeGate = std::make_shared<Wakeup>();
    admit(QStringLiteral("c-1"));
    std::optional<bool> done;
    session->shutdown([&done](bool clean) { done = clean; });
    // With no process to end and no earlier runs to recheck, the callback comes from within
    // shutdown() itself.
    EXPECT_EQ(done, true);
    EXPECT_FALSE(session->starting());
    const QList<AgentSession::Entry> failed = events(QStringLiteral("prompt_failed"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().event.value(QStringLiteral("voda")).toString(),
              QStringLiteral("stopped"));
    EXPECT_EQ(failed.first().event.value(QStringLiteral("message")).toString(),
              QStringLiteral("This computer stopped hosting Voda work."));

    // The installation finishes after the shutdown. It must not launch an agent any more; the
    // generation staying at 0 shows that none was launched.
    host.runtimeGate->fire();
    EXPECT_FALSE(session->agentPid());
    EXPECT_EQ(session->meta().generation, 0);
    EXPECT_FALSE(session->lastError());
}

// The results given to the two sweeps of a shutdown: first for the agent that is ending, then for
// an earlier run that had left processes behind.
struct ShutdownRow
{
    const char* name;
    bool exitClean;
    bool recheckClean;
};

void PrintTo(const ShutdownRow& row, std::ostream* out)
{
    *out << row.name;
}

class AgentShutdownTest : public AgentExitTest, public ::testing::WithParamInterface<ShutdownRow>
{};

// A shutdown may report itself clean when nothing is left of the current agent and nothing of
// earlier runs either, so a marker left unresolved by an earlier exit is swept once more.
TEST_P(AgentShutdownTest, ShutdownEndsTheAgentAndRechecksEarlierRuns)
{
    const ShutdownRow& row = GetParam();
    // From here on a sweep waits in session->sweeps until the test calls its done(). It has to be
    // set before the first agent ends.
    session->scriptSweeps = true;
    FakeAgent& first = readyAgent();
    first.exit(0);
    ASSERT_TRUE(waitUntil([this] { return session->sweeps.size() == 1; }));
    const QString earlier = session->sweeps.first().launch.marker;
    // Reports the first run as not clean with one process killed, which keeps its marker
    // unresolved. The entry is taken off the list before done() is called, since that call may add
    // the next sweep.
    session->sweeps.takeFirst().done(false, 1);
    ASSERT_TRUE(session->unresolved().contains(earlier));
    EXPECT_EQ(events(QStringLiteral("engine_exited")).first().event.value(QStringLiteral("empty")),
              QJsonValue(false));

    readyAgent();
    std::optional<bool> done;
    session->shutdown([&done](bool clean) { done = clean; });
    ASSERT_TRUE(waitUntil([this] { return session->sweeps.size() == 1; }));
    // The agent that is ending now is swept before the earlier run.
    EXPECT_NE(session->sweeps.first().launch.marker, earlier);
    session->sweeps.takeFirst().done(row.exitClean, 0);
    // Checked without waiting, as the second sweep is started from within the callback of the
    // first.
    ASSERT_EQ(session->sweeps.size(), 1);
    EXPECT_EQ(session->sweeps.first().launch.marker, earlier);
    EXPECT_FALSE(session->sweeps.first().keep);
    // The shutdown must not report anything while the earlier run is still being swept.
    EXPECT_FALSE(done);
    session->sweeps.takeFirst().done(row.recheckClean, 0);

    // One sweep that is not clean is enough to make the whole shutdown unclean.
    EXPECT_EQ(done, row.exitClean && row.recheckClean);
    // A clean recheck settles the earlier marker; otherwise it stays on record.
    EXPECT_EQ(session->unresolved().contains(earlier), !row.recheckClean);
    EXPECT_FALSE(session->lastError());
}

// The fourth combination, with both sweeps unclean, is not among the rows.
INSTANTIATE_TEST_SUITE_P(Rows, AgentShutdownTest,
                         ::testing::Values(ShutdownRow{"bothClean", true, true},
                                           ShutdownRow{"exitLeftSome", false, true},
                                           ShutdownRow{"earlierRunLeftSome", true, false}));

// Sweeps run in turn, the next one starting when the previous one has answered, and the callback
// comes once after the last.
TEST_F(AgentExitTest, RecheckSweepsMarkersOneAfterAnother)
{
    session->scriptSweeps = true;
    std::optional<std::pair<bool, int>> done;
    session->recheck({{QStringLiteral("m1")}, {QStringLiteral("m2")}, {QStringLiteral("m3")}}, true,
                     0, [&done](bool clean, int killed) { done = std::make_pair(clean, killed); });
    // The failure in the middle shows that the remaining marker is still swept and that a later
    // clean result does not hide it.
    const QList<std::pair<bool, int>> answers{{true, 1}, {false, 2}, {true, 0}};
    for (qsizetype i = 0; i < answers.size(); ++i) {
        ASSERT_EQ(session->sweeps.size(), 1);
        EXPECT_EQ(session->sweeps.first().launch.marker, QStringLiteral("m%1").arg(i + 1));
        EXPECT_FALSE(session->sweeps.first().keep);
        EXPECT_FALSE(done);
        session->sweeps.takeFirst().done(answers.at(i).first, answers.at(i).second);
    }
    // Clean is false because m2 was not, and the counts add up: 1 + 2 + 0 = 3.
    EXPECT_EQ(done, std::make_pair(false, 3));
}

// How an agent that cannot start ends: by itself at once (an older Node than Pi needs, say), or
// refused by the handshake.
struct CannotStartRow
{
    const char* name;
    bool refusedByTheHandshake;
    // Expected both as the message of the failed prompt and as the session's last error.
    QString reason;
};

void PrintTo(const CannotStartRow& row, std::ostream* out)
{
    *out << row.name;
}

class AgentCannotStartTest : public AgentExitTest,
                             public ::testing::WithParamInterface<CannotStartRow>
{
protected:
    // Ends the launched agent before its handshake is complete, so the session counts it as a
    // failed start.
    void endBeforeReady(FakeAgent& agent)
    {
        if (GetParam().refusedByTheHandshake) {
            // Answers the first request with an empty list of commands. The handshake needs
            // velquarin-auth to be among them, so the session gives up on this agent.
            agent.answer(agent.next(), true, commands({}));
            return;
        }
        agent.complain("Node.js v18.19.0 is not supported; Pi needs 20.6 or later.\n");
        agent.exit(1);
    }
};

// A single prompt sets off a series of starts. It stays queued through the failures and is failed
// when the last attempt has ended.
TEST_P(AgentCannotStartTest, StartsAgainAfterLongerWaitsThenFailsThePromptWithTheAgentsReason)
{
    using Delays = QList<std::chrono::milliseconds>;
    admit(QStringLiteral("c-1"));
    // The waits after the first, second and third failure; the last failure is followed by none.
    const Delays waits{1s, 2s, 4s};
    for (int start = 0; start < AgentSession::startAttempts; ++start) {
        FakeAgent* launched = agent(size_t(start));
        ASSERT_NE(launched, nullptr) << "start " << start;
        endBeforeReady(*launched);
        ASSERT_TRUE(exitDone(start + 1));
        EXPECT_EQ(session->failedStarts(), start + 1);
        // No further start is due after the last attempt, so there is no wait to check.
        if (start + 1 == AgentSession::startAttempts)
            break;
        EXPECT_TRUE(events(QStringLiteral("prompt_failed")).isEmpty());
        EXPECT_TRUE(session->starting());
        // Besides the wait, an agent the handshake ended may have its kill still due.
        ASSERT_TRUE(host.manualClock.pendingDelays().contains(waits.at(start)));
        // Stops 1 ms early to show that the start is not brought forward, then lets the wait run
        // out.
        host.manualClock.advance(waits.at(start) - 1ms);
        EXPECT_FALSE(session->agentPid()) << "started before its wait was over";
        host.manualClock.advance(1ms);
        EXPECT_TRUE(session->agentPid());
    }

    const QList<AgentSession::Entry> failed = events(QStringLiteral("prompt_failed"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().event.value(QStringLiteral("voda")).toString(),
              QStringLiteral("engine_failed"));
    EXPECT_EQ(failed.first().event.value(QStringLiteral("message")).toString(), GetParam().reason);
    EXPECT_EQ(session->lastError(), GetParam().reason);
    EXPECT_EQ(session->queued(), 0);
    EXPECT_FALSE(session->starting());
    // Moving on by the longest possible wait would trigger any start still planned, and the count
    // of launches shows that there was none.
    host.manualClock.advance(AgentSession::longestRestartDelay);
    EXPECT_FALSE(session->agentPid());
    EXPECT_EQ(launches(), size_t(AgentSession::startAttempts));

    // The next prompt waits longer still, and an agent that becomes ready ends the series.
    admit(QStringLiteral("c-2"));
    // The count of failures outlives the failed prompt: after waits of 1, 2 and 4 s the next is 8
    // s. The clock was moved far enough above for no other timer to be left.
    ASSERT_EQ(host.manualClock.pendingDelays(), Delays{8s});
    host.manualClock.advance(8s);
    FakeAgent* ready = agent(size_t(AgentSession::startAttempts));
    ASSERT_NE(ready, nullptr);
    handshake(*ready);
    // A completed handshake sets the count back, so a later failure would begin again with the
    // shortest wait.
    EXPECT_EQ(session->failedStarts(), 0);
    EXPECT_EQ(ready->next().value(QStringLiteral("type")).toString(), QStringLiteral("prompt"));
}

// An agent that exits by itself is explained by its code and its error output, one that the host
// turned away by the handshake's own reason.
INSTANTIATE_TEST_SUITE_P(
    Ends, AgentCannotStartTest,
    ::testing::Values(CannotStartRow{"exitsAtOnce", false,
                                     QStringLiteral("Pi exited (1). Node.js v18.19.0 is not "
                                                    "supported; Pi needs 20.6 or later.\n")},
                      CannotStartRow{"refusedByTheHandshake", true,
                                     QStringLiteral("The Velquarin Pi extension did not load.")}));

TEST(AgentSession, TheWaitBeforeAStartDoublesUpToTheLongest)
{
    using std::chrono::milliseconds;
    // After n failures the wait is 2^(n-1) seconds: 4 s for 3 and 16 s for 5. For 6 it would be 32
    // s and is held at 30. The row with 40 checks that the limit still holds where plain doubling
    // would give a huge number.
    const QList<std::pair<int, milliseconds>> rows{{0, 0s},  {1, 1s},  {2, 2s},  {3, 4s},
                                                   {5, 16s}, {6, 30s}, {40, 30s}};
    for (const auto& [failed, wait] : rows)
        EXPECT_EQ(AgentSession::restartDelay(failed), wait) << failed << " failed starts";
}

// Beside the user's other programs, such as a desktop's ssh-agent, whose environment cannot be
// read.
TEST_F(AgentExitTest, RealSweepOfAnUnusedMarkerIsClean)
{
    std::optional<std::pair<bool, int>> done;
    // The mark pairs a marker with a launch time, taken here from the process table's own clock.
    const LaunchMark unused{QStringLiteral("00000000-0000-0000-0000-000000000000"),
                            ProcessTable::system().now()};
    session->recheck({unused}, true, 0,
                     [&done](bool clean, int killed) { done = std::make_pair(clean, killed); });
    // The real sweep answers later and not from within recheck(), unlike the scripted ones, so the
    // result has to be waited for.
    EXPECT_FALSE(done);
    ASSERT_TRUE(waitUntil([&done] { return done.has_value(); }));
    // Clean with nothing killed: processes that do not carry the marker are left alone and do not
    // spoil the result.
    EXPECT_EQ(done, std::make_pair(true, 0));
}

} // namespace
