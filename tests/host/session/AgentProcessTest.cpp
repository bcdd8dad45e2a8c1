/*
 * Checks how a session talks to its agent process: output chunks are joined into lines, which go
 * to the callback of the request with the same id or into the journal, and a request ends by an
 * answer, a time-out, a withdrawal or the agent's exit. The line tests feed output straight into
 * the session, while the others run a fake agent, wait for its real output and move time-outs with
 * the manual clock. Callback answers gather in one list that the tests compare. The last test
 * drives PiInput alone on a process of its own.
 */
#include "host/session/PiInput.h"
#include "tests/host/session/FakeAgentFixture.h"

#include <QProcess>

namespace {

using namespace std::chrono_literals;

class AgentProcessTest : public FakeAgentFixture
{
protected:
    // Sends a request and keeps what its callback gets.
    void request(const QString& type, std::chrono::milliseconds timeout = 30s)
    {
        session->call(QJsonObject{{QStringLiteral("type"), type}}, timeout,
                      [this](const QJsonObject& answer) { answers.append(answer); });
    }

    // Kept in the order the callbacks ran, which can differ from the order of sending.
    QList<QJsonObject> answers;
};

// The test reads one entry of answered for each chunk, so both lists need the same length, and
// each entry repeats the ids of the chunks before it.
struct ChunkRow
{
    const char* name;
    QList<QByteArray> chunks;
    // The requests answered after each chunk ("r1" and "r2" are waiting).
    QList<QStringList> answered;
    // The event types recorded in the end.
    QStringList events;
};

// Found by GoogleTest through argument-dependent lookup, so a failing row prints its name and not
// its raw bytes.
void PrintTo(const ChunkRow& row, std::ostream* out)
{
    *out << row.name;
}

class AgentLineTest : public AgentProcessTest, public ::testing::WithParamInterface<ChunkRow>
{};

TEST_P(AgentLineTest, OutputIsSplitIntoLinesAndRouted)
{
    const ChunkRow& row = GetParam();
    // These two take the ids r1 and r2. They must be waiting before the first chunk, since a
    // response whose id waits for nothing is dropped.
    request(QStringLiteral("get_state"));
    request(QStringLiteral("get_state"));
    // Journal entries from before the first chunk are left out of the comparison.
    const qsizetype before = qsizetype(session->journal().size());
    for (qsizetype i = 0; i < row.chunks.size(); ++i) {
        // Called directly, so the answers can be compared right after each chunk without waiting.
        session->read(row.chunks.at(i));
        QStringList ids;
        for (const QJsonObject& answer : answers)
            ids.append(answer.value(QStringLiteral("id")).toString());
        EXPECT_EQ(ids, row.answered.at(i)) << "after chunk " << i;
    }
    QStringList types;
    for (auto it = session->journal().begin() + before; it != session->journal().end(); ++it)
        types.append(it->event.value(QStringLiteral("type")).toString());
    EXPECT_EQ(types, row.events);
}

// In junkIsSkipped, broken JSON, an array, a numeric type and an empty line are passed over, and
// the r1 line behind them still arrives, even without a success member. An unknown id (r9) is
// dropped, but a response with no id at all is journaled as an event.
INSTANTIATE_TEST_SUITE_P(
    Rows, AgentLineTest,
    ::testing::Values(
        ChunkRow{"twoLinesInOneChunk",
                 {R"({"type":"response","id":"r2","success":true})"
                  "\n"
                  R"({"type":"response","id":"r1","success":true})"
                  "\n"},
                 {{QStringLiteral("r2"), QStringLiteral("r1")}},
                 {}},
        ChunkRow{"oneLineInThreeChunks",
                 {R"({"type":"resp)", R"(onse","id":"r1",)", "\"success\":true}\n"},
                 {{}, {}, {QStringLiteral("r1")}},
                 {}},
        ChunkRow{"junkIsSkipped",
                 {"not json\n[1,2]\n{\"type\":3}\n\n{\"type\":\"response\",\"id\":\"r1\"}\n"},
                 {{QStringLiteral("r1")}},
                 {}},
        ChunkRow{"answerToNoRequestIsDropped",
                 {"{\"type\":\"response\",\"id\":\"r9\",\"success\":true}\n"},
                 {{}},
                 {}},
        ChunkRow{"answerWithoutIdIsAnEvent",
                 {"{\"type\":\"response\",\"success\":true}\n"},
                 {{}},
                 {QStringLiteral("response")}},
        ChunkRow{"tailWaitsForItsNewline",
                 {"{\"type\":\"agent_start\"}\n{\"type\":\"response\",\"id\":\"r1\"}",
                  "\n{\"type\":\"agent_settled\"}\n"},
                 {{}, {QStringLiteral("r1")}},
                 {QStringLiteral("agent_start"), QStringLiteral("agent_settled")}}));

// Readying the agent has used r1 to r3, so the first request here is r4. The second launch goes on
// with r5 instead of starting over, so an id never stands for requests of two launches.
TEST_F(AgentProcessTest, RequestIdsKeepRisingAcrossLaunches)
{
    FakeAgent& first = readyAgent();
    request(QStringLiteral("abort"));
    const QJsonObject abort = first.next();
    EXPECT_EQ(abort.value(QStringLiteral("id")).toString(), QStringLiteral("r4"));
    first.answer(abort, true, QJsonObject{{QStringLiteral("done"), 1}});
    ASSERT_TRUE(waitUntil([this] { return answers.size() == 1; }));
    EXPECT_EQ(answers.first().value(QStringLiteral("data")).toObject(),
              (QJsonObject{{QStringLiteral("done"), 1}}));

    first.exit(0);
    ASSERT_TRUE(exitDone());
    // Counted before the start, so n is the index of the process launched next.
    const size_t n = launches();
    session->startEngine();
    FakeAgent* second = agent(n);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->next().value(QStringLiteral("id")).toString(), QStringLiteral("r5"));
}

TEST_F(AgentProcessTest, AnAnsweredRequestLeavesNoTimeOutWaiting)
{
    FakeAgent& agent = readyAgent();
    // A snapshot is compared instead of an empty list, as the readied session may have delays of
    // its own. The 1800 s delay must be gone once the answer is in.
    const QList<std::chrono::milliseconds> before = host.manualClock.pendingDelays();
    request(QStringLiteral("abort"), 1800s);
    agent.answer(agent.next(), true);
    ASSERT_TRUE(waitUntil([this] { return answers.size() == 1; }));
    EXPECT_EQ(host.manualClock.pendingDelays(), before);
}

TEST_F(AgentProcessTest, AnswerAfterTheTimeOutIsDropped)
{
    FakeAgent& agent = readyAgent();
    request(QStringLiteral("abort"));
    const QJsonObject abort = agent.next();
    // Exactly the default time-out of request(), so the callback runs here with an answer the
    // session made itself, shaped like a failed response and carrying the request's id.
    host.manualClock.advance(30s);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first(),
              (QJsonObject{
                  {QStringLiteral("type"), QStringLiteral("response")},
                  {QStringLiteral("id"), QStringLiteral("r4")},
                  {QStringLiteral("success"), false},
                  {QStringLiteral("error"), QStringLiteral("Pi did not answer in time.")},
              }));

    agent.answer(abort, true);
    // Sent after the late answer on the same stream, so once this event is journaled the late
    // answer has been dealt with, and the checks below cannot pass merely by running too early.
    agent.say(QJsonObject{{QStringLiteral("type"), QStringLiteral("agent_settled")}});
    ASSERT_TRUE(waitUntil([this] { return !events(QStringLiteral("agent_settled")).isEmpty(); }));
    EXPECT_EQ(answers.size(), 1);
    EXPECT_TRUE(events(QStringLiteral("response")).isEmpty());
}

TEST_F(AgentProcessTest, WithdrawAnswersQueuedRequestsAndEndsAStuckAgent)
{
    FakeAgent& agent = readyAgent();
    // It goes only at the kill, after the withdrawn request has had its answer.
    agent.order(QJsonObject{{QStringLiteral("ignoreTerm"), true}});
    // The agent stops taking input, so the 4 MiB prompt (r4) fills the pipe and the abort (r5)
    // queues behind it.
    agent.order(QJsonObject{{QStringLiteral("reading"), false}});
    // More than a pipe holds, so that its write stays under way.
    session->call(QJsonObject{{QStringLiteral("type"), QStringLiteral("prompt")},
                              {QStringLiteral("message"), QString(4 << 20, QLatin1Char('x'))}},
                  30s, [this](const QJsonObject& answer) { answers.append(answer); });
    request(QStringLiteral("abort"));
    session->withdraw();
    // withdraw() does not run callbacks itself; they come later from the event loop.
    EXPECT_TRUE(answers.isEmpty());

    // r5 was still queued and is answered at once, ahead of the older r4.
    ASSERT_TRUE(waitUntil([this] { return answers.size() == 1; }));
    EXPECT_EQ(answers.at(0).value(QStringLiteral("id")).toString(), QStringLiteral("r5"));
    EXPECT_EQ(answers.at(0).value(QStringLiteral("error")).toString(),
              QStringLiteral("Not given to Pi: this folder's access ended."));

    // The write under way cannot be recalled, so the agent was ended.
    host.manualClock.advance(AgentSession::killDelay);
    ASSERT_TRUE(exitDone());
    // r4 was partly written, so it ends with the process and gets the exit error instead of the
    // withdrawal one.
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers.at(1).value(QStringLiteral("error")).toString(),
              QStringLiteral("Pi exited."));
    // An agent ended through a withdrawal leaves no error on the session.
    EXPECT_FALSE(session->lastError());
}

// withdraw() returns whether a write is still under way: false before the first write, true while
// the big one is stuck, and false again when everything has been taken.
TEST_F(AgentProcessTest, InputWithdrawsOnlyWritesNotHandedOver)
{
    QProcess process;
    process.start(BuildPaths::fakeAgent(), {});
    ASSERT_TRUE(process.waitForStarted());
    // The local variable hides the fixture's method of the same name, so this-> is needed.
    FakeAgent* agent = this->agent(0);
    ASSERT_NE(agent, nullptr);
    // Declared after the process it points to, so it is destroyed first.
    PiInput input(&process);
    EXPECT_FALSE(input.withdraw());

    agent->order(QJsonObject{{QStringLiteral("reading"), false}});
    const QByteArray big(4 << 20, 'x');
    bool bigDropped = false;
    bool firstDropped = false;
    bool laterDropped = false;
    input.write(big + '\n', [&] { bigDropped = true; });
    input.write("first\n", [&] { firstDropped = true; });
    // The big write is under way and stays, while "first" is dropped, with its callback following
    // from the event loop.
    EXPECT_TRUE(input.withdraw());
    EXPECT_FALSE(firstDropped);
    ASSERT_TRUE(waitUntil([&] { return firstDropped; }));
    // The input still works after a withdrawal: this line queues behind the big one.
    input.write("later\n", [&] { laterDropped = true; });

    agent->order(QJsonObject{{QStringLiteral("reading"), true}});
    // Two lines and not three: "first" never reaches the agent. The longer wait leaves time for 4
    // MiB to pass through the pipe.
    ASSERT_TRUE(waitUntil([agent] { return agent->lines.size() == 2; }, 30'000));
    EXPECT_EQ(agent->lines.at(0), big);
    EXPECT_EQ(agent->lines.at(1), QByteArray("later"));
    // The dropped callback belongs to withdrawn writes; for a write that went through it must not
    // run.
    EXPECT_FALSE(bigDropped);
    EXPECT_FALSE(laterDropped);
    EXPECT_FALSE(input.withdraw());
    process.kill();
    process.waitForFinished();
}

} // namespace
