/*
 * Drives a Loopback server over local connections, with AgentClient as the peer, and checks the
 * bytes that come back. The fixture's handler stores each request and its reply and then runs
 * `answer`, so a test either lets the default JSON go out at once or sets `answer` to null and
 * works the stored reply itself. Time-outs run on ManualClock and pass only when a test advances
 * it, while progress on the sockets is awaited with waitUntil or the client's receive calls. A
 * test therefore waits until the server has reached a state before it moves the clock or touches
 * `replies`.
 */
#include "host/gateway/Loopback.h"
#include "host/gateway/LoopbackReply.h"
#include "tests/host/gateway/AgentClient.h"
#include "tests/support/ManualClock.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace std::chrono_literals;

// Compared byte for byte with the server's 400 body, so key order and spacing count.
const QByteArray malformedBody = R"({"error":"bad_request","message":"Malformed request."})";

class LoopbackTest : public testing::Test
{
protected:
    // The limits are a parameter so that a derived fixture can lower them; plain tests run with
    // the defaults.
    explicit LoopbackTest(Loopback::Limits limits = Loopback::Limits())
        : server(
              [this](LoopbackRequest request, std::shared_ptr<LoopbackReply> reply) {
                  requests.append(std::move(request));
                  // The shared pointer keeps the reply alive after the handler returns, which
                  // tests that answer later depend on.
                  replies.append(reply);
                  if (answer)
                      answer(*reply);
              },
              clock, limits)
    {}

    // Members are destroyed in reverse order, so `server` stays last: its handler uses the lists
    // and `answer`, and it is built with the clock, and all of these must outlive it.
    ManualClock clock;
    QList<LoopbackRequest> requests;
    QList<std::shared_ptr<LoopbackReply>> replies;
    std::function<void(LoopbackReply&)> answer = [](LoopbackReply& reply) {
        reply.json(200, QJsonObject{{QStringLiteral("ok"), true}});
    };
    Loopback server;
};

TEST_F(LoopbackTest, ListensOnTheLoopbackAddressAndServesOneRequestPerConnection)
{
    ASSERT_NE(server.port(), 0);
    AgentClient agent(server.port());
    agent.send(AgentClient::request("POST", "/v1/chat/completions?trace=1",
                                    {{"Authorization", "Bearer K"}}, "{}") +
               "GET /second HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(agent.receiveAll());

    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, QStringLiteral("/v1/chat/completions"));
    // The agent sent `Authorization` and the lookup is in lower case, so the spelling on the wire
    // must not matter.
    EXPECT_EQ(requests[0].header(QStringLiteral("authorization")), QStringLiteral("Bearer K"));
    // Sent in one piece, the second request arrived with the first one's head: it stays in the
    // body and is never served.
    EXPECT_EQ(requests[0].body, "{}GET /second HTTP/1.1\r\n\r\n");
    // The whole answer is pinned, header order included. The length 11 counts the bytes of
    // {"ok":true}.
    EXPECT_EQ(agent.received(), "HTTP/1.1 200 OK\r\nConnection: close\r\n"
                                "Content-Length: 11\r\nContent-Type: application/json\r\n\r\n"
                                "{\"ok\":true}");
}

TEST_F(LoopbackTest, AnswersAnUnreadableRequestWithoutCallingTheHandler)
{
    AgentClient agent(server.port());
    // A chunked body is refused even when it is complete, as this one is with its closing zero
    // chunk.
    agent.send("POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
    ASSERT_TRUE(agent.receiveAll());
    EXPECT_EQ(agent.statusLine(), "HTTP/1.1 400 Error");
    EXPECT_EQ(agent.header("Content-Length"), QByteArray::number(malformedBody.size()));
    EXPECT_EQ(agent.body(), malformedBody);
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(LoopbackTest, AnAgentThatEndsItsSideBeforeTheBodyStillReadsThe400)
{
    AgentClient agent(server.port());
    // Three of the ten announced bytes arrive before the agent ends its side. Only its sending
    // direction is finished, so it can still read the answer.
    agent.send("POST /p HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    agent.endSending();
    ASSERT_TRUE(agent.receiveAll());
    EXPECT_EQ(agent.status(), 400);
    EXPECT_EQ(agent.body(), malformedBody);
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(LoopbackTest, GivesUpOnARequestThatDoesNotArriveInThirtySeconds)
{
    AgentClient agent(server.port());
    agent.send("POST /p HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    // The pending delay shows that the server has begun to time this request. Advancing the clock
    // before that would not count towards the thirty seconds.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().size() == 1; }));
    EXPECT_EQ(clock.pendingDelays().constFirst(), 30s);
    // 29,999 ms is one millisecond short of the limit, so nothing may arrive yet; the further 1 ms
    // below completes the 30 s and brings the 400.
    clock.advance(29'999ms);
    EXPECT_FALSE(agent.receiveUntil([](const QByteArray& bytes) { return !bytes.isEmpty(); }, 50));

    clock.advance(1ms);
    ASSERT_TRUE(agent.receiveAll());
    EXPECT_EQ(agent.status(), 400);
    EXPECT_EQ(agent.body(), malformedBody);
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(LoopbackTest, ARequestReadInTimeCancelsItsTimeOut)
{
    AgentClient agent(server.port());
    agent.send(AgentClient::request("GET", "/x", {}));
    ASSERT_TRUE(agent.receiveAll());
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
}

TEST_F(LoopbackTest, StreamsAHeadThenBodyPiecesAsTheyAreWritten)
{
    // Without an answer function the handler only stores the reply, and the connection stays open
    // for the test to write to.
    answer = nullptr;
    AgentClient agent(server.port());
    agent.send(AgentClient::request("GET", "/stream", {}));
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 1; }));
    LoopbackReply& reply = *replies[0];

    // The reason is "Error" for a redirect too. No Content-Length is sent with a streamed head, so
    // the end of the connection marks the end of the body.
    reply.head(302, {{"Content-Type", "text/event-stream"}});
    ASSERT_TRUE(
        agent.receiveUntil([](const QByteArray& bytes) { return bytes.endsWith("\r\n\r\n"); }));
    EXPECT_EQ(agent.received(), "HTTP/1.1 302 Error\r\nConnection: close\r\n"
                                "Content-Type: text/event-stream\r\n\r\n");
    // Waiting for each piece before writing the next proves that a write goes out at once and is
    // not held until the close.
    for (const QByteArray piece : {"data: 1\n\n", "data: 2\n\n"}) {
        EXPECT_TRUE(reply.write(piece));
        ASSERT_TRUE(
            agent.receiveUntil([&](const QByteArray& bytes) { return bytes.endsWith(piece); }));
    }
    // An empty write on an open reply succeeds and adds nothing to the body.
    EXPECT_TRUE(reply.write(QByteArray()));
    reply.close();
    ASSERT_TRUE(agent.receiveAll());
    EXPECT_EQ(agent.body(), "data: 1\n\ndata: 2\n\n");

    // After the close a write reports false, while json() and a second close() have to be harmless
    // calls.
    EXPECT_FALSE(reply.write("late"));
    reply.json(200, QJsonValue());
    reply.close();
}

TEST_F(LoopbackTest, AJsonAnswerAfterTheCloseSendsNothing)
{
    // The close comes before any head, so the agent sees the connection end with no bytes at all;
    // neither later call may start an answer.
    answer = [](LoopbackReply& reply) {
        reply.close();
        reply.json(200, QJsonObject());
        reply.head(200, {});
    };
    AgentClient agent(server.port());
    agent.send(AgentClient::request("GET", "/x", {}));
    ASSERT_TRUE(agent.receiveAll());
    EXPECT_TRUE(agent.received().isEmpty());
}

TEST_F(LoopbackTest, WritingToAnAgentThatHasGoneFailsWithoutEndingTheProcess)
{
    answer = nullptr;
    AgentClient agent(server.port());
    agent.send(AgentClient::request("GET", "/x", {}));
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 1; }));
    LoopbackReply& reply = *replies[0];
    bool failed = false;
    QObject::connect(&reply, &LoopbackReply::failed, [&failed] { failed = true; });
    reply.head(200, {});
    agent.close();

    // The first send after the agent left may still be taken by the system; a later one fails.
    bool written = true;
    // Up to 100 attempts of 1 KiB, with a short wait after each in which the failure can be
    // reported. The loop ends at the first refused write.
    for (int attempt = 0; attempt < 100 && written; ++attempt) {
        written = reply.write(QByteArray(1024, 'x'));
        waitUntil([&] { return failed; }, 10);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(reply.write("more"));
}

TEST_F(LoopbackTest, AClosedReplyFinishesSendingWhatTheAgentWasSlowToRead)
{
    answer = nullptr;
    AgentClient agent(server.port());
    agent.send(AgentClient::request("GET", "/x", {}));
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 1; }));
    const QByteArray large(8 * 1024 * 1024, 'z');
    replies[0]->head(200, {});
    EXPECT_TRUE(replies[0]->write(large));
    replies[0]->close();
    // This drops the test's own reference with up to 8 MiB still to go out, so delivery must not
    // depend on the handler's side keeping the reply.
    replies.clear();

    ASSERT_TRUE(agent.receiveAll());
    EXPECT_EQ(agent.body().size(), large.size());
}

TEST_F(LoopbackTest, AFullReplyTakesNothingMoreUntilTheAgentReads)
{
    answer = nullptr;
    AgentClient agent(server.port());
    agent.send(AgentClient::request("GET", "/x", {}));
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 1; }));
    LoopbackReply& reply = *replies[0];
    int drained = 0;
    QObject::connect(&reply, &LoopbackReply::drained, [&drained] { ++drained; });
    reply.head(200, {});

    // The agent reads nothing: once the system's buffers are full, the reply's own fills up.
    const QByteArray piece(256 * 1024, 'p');
    qsizetype written = 0;
    // A refused piece is not added to `written`, and the final size check relies on that: a
    // refused write must send none of its bytes. The 256 MiB bound ends the loop if the reply
    // never fills.
    while (reply.write(piece) && written < (256 << 20))
        written += piece.size();
    EXPECT_LT(written, 256 << 20) << "the reply took everything";
    EXPECT_FALSE(reply.isWritable());
    // A piece is taken whole while the buffer is below the limit, so the overshoot stays under one
    // piece: with one byte of room left, 256 KiB more ends at the limit plus 262,143.
    EXPECT_GE(reply.buffered(), LoopbackReply::bufferLimit);
    EXPECT_LT(reply.buffered(), LoopbackReply::bufferLimit + piece.size());

    // The condition ignores the bytes and looks at `drained`; it is the agent's reading during
    // this call that empties the buffer.
    ASSERT_TRUE(agent.receiveUntil([&](const QByteArray&) { return drained > 0; }));
    EXPECT_TRUE(waitUntil([&] { return reply.isWritable(); }));
    EXPECT_TRUE(reply.write("last"));
    reply.close();
    ASSERT_TRUE(agent.receiveAll());
    EXPECT_EQ(agent.body().size(), written + 4);
    EXPECT_TRUE(agent.body().endsWith("last"));
}

struct JsonRow
{
    const char* name;
    int status;
    QJsonValue value;
    QByteArray statusLine;
    QByteArray body;
};

// GoogleTest finds this overload by argument type and prints the row's name instead of a dump of
// its bytes.
void PrintTo(const JsonRow& row, std::ostream* out)
{
    *out << row.name;
}

class LoopbackJsonTest : public LoopbackTest, public testing::WithParamInterface<JsonRow>
{};

TEST_P(LoopbackJsonTest, WritesTheValueWithItsLengthAndReason)
{
    const JsonRow& row = GetParam();
    answer = [&row](LoopbackReply& reply) {
        reply.json(row.status, row.value);
    };
    AgentClient agent(server.port());
    agent.send(AgentClient::request("GET", "/x", {}));
    ASSERT_TRUE(agent.receiveAll());
    EXPECT_EQ(agent.statusLine(), row.statusLine);
    EXPECT_EQ(agent.header("Content-Type"), "application/json");
    EXPECT_EQ(agent.header("Content-Length"), QByteArray::number(row.body.size()));
    EXPECT_EQ(agent.body(), row.body);
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, LoopbackJsonTest,
    testing::Values(
        JsonRow{"no_content_is_ok", 204, QJsonValue(QJsonValue::Null), "HTTP/1.1 204 OK", "null"},
        JsonRow{"redirect_is_an_error", 302, QJsonObject(), "HTTP/1.1 302 Error", "{}"},
        JsonRow{"not_found_is_an_error", 404, QJsonArray{1, 2}, "HTTP/1.1 404 Error", "[1,2]"},
        JsonRow{"bare_text", 200, QStringLiteral("h\u00e9"), "HTTP/1.1 200 OK", "\"h\xc3\xa9\""},
        JsonRow{"bare_number", 299, 42, "HTTP/1.1 299 OK", "42"},
        JsonRow{"bare_boolean", 300, false, "HTTP/1.1 300 Error", "false"},
        JsonRow{"no_value_at_all", 200, QJsonValue(QJsonValue::Undefined), "HTTP/1.1 200 OK",
                "null"}));

class LoopbackCapTest : public LoopbackTest
{
protected:
    // The 2 is how many requests may be read at the same time; the 30 s reading limit is given
    // along with it.
    LoopbackCapTest() : LoopbackTest(Loopback::Limits{30s, 2}) {}
};

TEST_F(LoopbackCapTest, ReadsOnlySoManyRequestsAtOnceAndTheRestInTurn)
{
    AgentClient first(server.port());
    AgentClient second(server.port());
    // Neither head has its closing blank line, so both requests stay unfinished and occupy the two
    // places.
    first.send("GET /first HTTP/1.1\r\n");
    second.send("GET /second HTTP/1.1\r\n");
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().size() == 2; }));

    AgentClient third(server.port());
    third.send(AgentClient::request("GET", "/third", {}));
    EXPECT_FALSE(third.receiveUntil([](const QByteArray& bytes) { return !bytes.isEmpty(); }, 100));
    EXPECT_TRUE(requests.isEmpty());

    // The blank line completes the first request and frees its place for the third. The second is
    // still unfinished, so `requests` holds the first and the third.
    first.send("\r\n");
    ASSERT_TRUE(first.receiveAll());
    ASSERT_TRUE(third.receiveAll());
    EXPECT_EQ(third.status(), 200);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].path, QStringLiteral("/third"));
}

TEST_F(LoopbackTest, StopsAcceptingWhenClosedButAnswersWhatItHasRead)
{
    answer = nullptr;
    AgentClient agent(server.port());
    agent.send(AgentClient::request("GET", "/x", {}));
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 1; }));
    const quint16 port = server.port();
    server.close();
    // The client's constructor throws when it cannot connect. Closing ends only the listening: the
    // reply handed out earlier still reaches its agent below.
    EXPECT_THROW(AgentClient late(port), std::runtime_error);

    replies[0]->json(200, true);
    ASSERT_TRUE(agent.receiveAll());
    EXPECT_EQ(agent.body(), "true");
}

} // namespace
