/*
 * Checks the relay of an agent's model call to the upstream endpoint: what is sent on, how answers
 * and errors come back, and how long streams are paced. Most tests set a reply on the fixture's
 * `vudi`, make one call with the fixture's model key, and then look at both the agent's answer and
 * the requests that `vudi` recorded. Calls made with ask() can be checked straight away, while the
 * stream tests use start() and receive the answer step by step as FakeStream sends it. Tests that
 * need another sign-in state or server address build their own link and Gateway and enter a key
 * there.
 */
#include "host/gateway/ModelRelay.h"
#include "tests/host/gateway/GatewayFixture.h"
#include "tests/support/FakeStream.h"

#include <QTcpServer>
#include <ostream>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ModelRelayTestLocal {

namespace {

const QString modelPath = QStringLiteral("/api/voda/device/v1/chat/completions");
const QString refreshPath = QStringLiteral("/api/voda/device/refresh");
const QByteArray completion = R"({"id":"c1","choices":[]})";

// Builds the error object that model clients receive; the same code stands under both `type` and
// `voda`.
QJsonObject modelError(const QString& message, const char* code)
{
    return {
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message},
                                              {QStringLiteral("type"), QString::fromUtf8(code)},
                                              {QStringLiteral("voda"), QString::fromUtf8(code)}}}};
}

class ModelRelayTest : public GatewayFixture
{
protected:
    // The secret header and the text/plain type are there to be dropped: the forwarding test
    // checks that neither reaches the upstream server.
    std::unique_ptr<AgentClient> model(const QByteArray& body, const QByteArray& method = "POST")
    {
        return ask(method, "/v1/chat/completions",
                   {bearer(modelKey), {"X-Agent-Secret", "s3"}, {"Content-Type", "text/plain"}},
                   body);
    }

    // Vudi's model endpoint for whoever brings `validToken`; others get the refused-token answer.
    void serveModel(const QByteArray& validToken)
    {
        // The token is captured by value because the handler runs after this method has returned.
        // The 401 carries the code invalid_device_token, which is what makes the relay refresh its
        // token.
        vudi.on("POST", modelPath, [validToken](const FakeRequest& request) {
            if (request.header("authorization") != "Bearer " + validToken)
                return FakeReply::error(401, QStringLiteral("The device token is not valid."),
                                        QStringLiteral("invalid_device_token"));
            return FakeReply::json(200, completion);
        });
    }
};

// One agent call; `accept` is the Accept header that the relay is expected to derive from the
// body.
struct ForwardRow
{
    const char* name;
    QByteArray method;
    QByteArray body;
    QByteArray accept;
};

void PrintTo(const ForwardRow& row, std::ostream* out)
{
    *out << row.name;
}

class ModelForwardTest : public ModelRelayTest, public testing::WithParamInterface<ForwardRow>
{};

TEST_P(ModelForwardTest, PostsTheBodyUnchangedWithOnlyItsOwnHeaders)
{
    const ForwardRow& row = GetParam();
    vudi.on("POST", modelPath, FakeReply::json(200, completion));
    const auto agent = model(row.body, row.method);

    ASSERT_EQ(vudi.requestsTo(modelPath).size(), 1);
    const FakeRequest sent = vudi.requestsTo(modelPath)[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.rawTarget, modelPath.toUtf8());
    EXPECT_EQ(sent.body, row.body);
    // The device token replaces the agent's model key, and the content type is JSON although the
    // agent said text/plain. The chat id and generation come from the session.
    const QList<std::pair<QByteArray, QByteArray>> expected = {{"authorization", "Bearer access-1"},
                                                               {"content-type", "application/json"},
                                                               {"accept", row.accept},
                                                               {"x-velquarin-chat", "chat-1"},
                                                               {"x-velquarin-generation", "3"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(sent.header(name), value) << name.constData();
    // Besides these, only what the HTTP client itself sends on every request.
    const QList<QByteArray> transport = {
        "host", "content-length", "connection", "accept-encoding", "accept-language", "user-agent"};
    // The reverse check: a header in neither list fails the test, so anything of the agent's that
    // leaks through, such as x-agent-secret, is caught.
    for (const auto& header : sent.headers) {
        const bool ours = std::any_of(expected.begin(), expected.end(),
                                      [&](const auto& pair) { return pair.first == header.first; });
        EXPECT_TRUE(ours || transport.contains(header.first)) << header.first.constData();
    }

    EXPECT_EQ(agent->statusLine(), "HTTP/1.1 200 OK");
    // The upstream content type is passed on with its charset, while Cache-Control is expected on
    // answers with or without an upstream type.
    EXPECT_EQ(agent->header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(agent->header("Cache-Control"), "no-store");
    // The body is relayed as it comes, without a length announced, and ends with the connection.
    EXPECT_FALSE(agent->hasHeader("Content-Length"));
    EXPECT_EQ(agent->body(), completion);
}

// Only a boolean true under `stream` in a top-level object asks for an event stream; the string
// "true" and an object inside an array do not. Bodies that are not JSON are still forwarded byte
// for byte, and a GET goes out as a POST.
INSTANTIATE_TEST_SUITE_P(
    ModelRelay, ModelForwardTest,
    testing::Values(
        ForwardRow{"stream_true", "POST", R"({"model":"m", "stream": true})", "text/event-stream"},
        ForwardRow{"stream_as_text", "POST", R"({"stream":"true"})", "application/json"},
        ForwardRow{"no_stream", "POST", R"({"model":"m"})", "application/json"},
        ForwardRow{"stream_inside_an_array", "POST", R"([{"stream":true}])", "application/json"},
        ForwardRow{"body_not_json", "POST", "stream: true \x01\xff", "application/json"},
        ForwardRow{"get_is_posted", "GET", R"({"stream":true})", "text/event-stream"}));

TEST_F(ModelRelayTest, GivesAnAnswerWithoutContentTypeAsJson)
{
    // This reply has no content type set, so the relay has to supply one.
    FakeReply bare;
    bare.body = "{}";
    vudi.on("POST", modelPath, bare);
    const auto agent = model("{}");
    EXPECT_EQ(agent->status(), 200);
    EXPECT_EQ(agent->header("Content-Type"), "application/json");
    EXPECT_EQ(agent->header("Cache-Control"), "no-store");
    EXPECT_EQ(agent->body(), "{}");
}

TEST_F(ModelRelayTest, RelaysARedirectInsteadOfFollowingIt)
{
    vudi.on("POST", modelPath,
            FakeReply::json(302, R"({"moved":true})").withHeader("Location", "/elsewhere"));
    const auto agent = model("{}");
    EXPECT_EQ(agent->statusLine(), "HTTP/1.1 302 Error");
    EXPECT_EQ(agent->body(), R"({"moved":true})");
    // A single request in total shows that /elsewhere was not fetched; the agent gets the
    // redirect's status and body.
    EXPECT_EQ(vudi.requests().size(), 1);
}

TEST_F(ModelRelayTest, RefreshesARefusedTokenAndTriesOnceMore)
{
    // The sign-in starts with access-1, so the first attempt is refused, the refresh brings
    // access-2 and the second attempt succeeds: two model requests and one refresh.
    serveModel("access-2");
    vudi.on("POST", refreshPath, FakeReply::json(200, tokens("access-2", "refresh-2")));
    const auto agent = model(R"({"stream":false})");

    EXPECT_EQ(agent->status(), 200);
    EXPECT_EQ(agent->body(), completion);
    const QList<FakeRequest> refreshes = vudi.requestsTo(refreshPath);
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].json().value(QLatin1String("refresh_token")).toString(),
              QStringLiteral("refresh-1"));
    const QList<FakeRequest> attempts = vudi.requestsTo(modelPath);
    ASSERT_EQ(attempts.size(), 2);
    EXPECT_EQ(attempts[0].header("authorization"), "Bearer access-1");
    EXPECT_EQ(attempts[1].header("authorization"), "Bearer access-2");
    // The second attempt carries the same body, so the relay has to keep it until the first answer
    // is known.
    EXPECT_EQ(attempts[1].body, R"({"stream":false})");
}

TEST_F(ModelRelayTest, RelaysTheSecondRefusalOfTheToken)
{
    // "never" matches neither access-1 nor access-2, so the attempt after the refresh is refused
    // as well. That second 401 goes to the agent, with no further refresh or attempt.
    serveModel("never");
    vudi.on("POST", refreshPath, FakeReply::json(200, tokens("access-2", "refresh-2")));
    const auto agent = model("{}");

    EXPECT_EQ(agent->status(), 401);
    EXPECT_EQ(agent->json(),
              modelError(QStringLiteral("The device token is not valid."), "invalid_device_token"));
    EXPECT_EQ(vudi.requestsTo(modelPath).size(), 2);
    EXPECT_EQ(vudi.requestsTo(refreshPath).size(), 1);
}

TEST_F(ModelRelayTest, TriesOnceMoreEvenWhenTheRefreshFails)
{
    serveModel("never");
    vudi.on("POST", refreshPath,
            FakeReply::error(500, QStringLiteral("Broken."), QStringLiteral("internal")));
    const auto agent = model("{}");
    // The token is still valid for long, so the second attempt uses it again and is refused.
    EXPECT_EQ(agent->status(), 401);
    EXPECT_EQ(vudi.requestsTo(modelPath).size(), 2);
}

struct RefusalRow
{
    const char* name;
    FakeReply reply;
    int status;
    const char* message;
    const char* code;
};

void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

class ModelRefusalTest : public ModelRelayTest, public testing::WithParamInterface<RefusalRow>
{};

TEST_P(ModelRefusalTest, AnswersVudisErrorInTheModelClientsForm)
{
    const RefusalRow& row = GetParam();
    vudi.on("POST", modelPath, row.reply);
    const auto agent = model("{}");
    EXPECT_EQ(agent->status(), row.status);
    EXPECT_EQ(agent->header("Content-Type"), "application/json");
    EXPECT_EQ(agent->json(), modelError(QString::fromUtf8(row.message), row.code));
    // A refresh belongs to the refused-token code alone; the "revoked" row is also a 401 and must
    // not cause one.
    EXPECT_TRUE(vudi.requestsTo(refreshPath).isEmpty());
}

// Makes a reply without a content type, for bodies that are empty or not JSON.
FakeReply raw(int status, QByteArray body)
{
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// The upstream message and code are passed on when `error` comes in the form FakeReply::error
// gives it. An empty body, one that is not JSON, or an `error` that is an object falls back to the
// status in a fixed sentence and the code model_unavailable.
INSTANTIATE_TEST_SUITE_P(
    ModelRelay, ModelRefusalTest,
    testing::Values(
        RefusalRow{"empty_500", raw(500, ""), 500, "Velquarin answered 500.", "model_unavailable"},
        RefusalRow{
            "code_and_message",
            FakeReply::error(429, QStringLiteral("Slow down."), QStringLiteral("rate_limited")),
            429, "Slow down.", "rate_limited"},
        RefusalRow{"error_as_an_object", FakeReply::json(400, R"({"error":{"code":"x"}})"), 400,
                   "Velquarin answered 400.", "model_unavailable"},
        RefusalRow{"body_not_json", raw(503, "upstream down"), 503, "Velquarin answered 503.",
                   "model_unavailable"},
        RefusalRow{"refusal_of_another_kind",
                   FakeReply::error(401, QStringLiteral("No access."), QStringLiteral("revoked")),
                   401, "No access.", "revoked"}));

TEST_F(ModelRelayTest, AnswersWhenNoTokenCanBeHad)
{
    vudi.on("POST", refreshPath,
            FakeReply::error(400, QStringLiteral("The refresh token was revoked."),
                             QStringLiteral("invalid_grant")));
    // With 30 seconds left the token counts as too close to its end, so a refresh is tried before
    // the model call. When that is refused, the answer is 503 and the model endpoint is never
    // asked.
    const auto staleLink = link(signedIn(std::chrono::seconds(30)));
    Gateway stale(*staleLink, remote, clock);
    stale.keys().enter(session, QStringLiteral("vmk-stale"), QStringLiteral("vik-stale"));
    AgentClient agent(stale.port());
    agent.send(AgentClient::request("POST", "/v1/chat/completions",
                                    {bearer(QStringLiteral("vmk-stale"))}, "{}"));
    ASSERT_TRUE(agent.receiveAll());

    EXPECT_EQ(agent.status(), 503);
    EXPECT_EQ(agent.json(),
              modelError(QStringLiteral("Velquarin sign-in is unavailable: The refresh token was "
                                        "revoked."),
                         "vudi_unavailable"));
    EXPECT_TRUE(vudi.requestsTo(modelPath).isEmpty());
}

TEST_F(ModelRelayTest, AnswersWhenVudiCannotBeReached)
{
    // Listening on port 0 gets a free port from the system; once the socket is closed, nothing
    // listens there and a connection attempt fails.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    HostState state = signedIn();
    state.server = QStringLiteral("https://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    const auto awayLink = link(state);
    Gateway away(*awayLink, remote, clock);
    away.keys().enter(session, QStringLiteral("vmk-away"), QStringLiteral("vik-away"));
    AgentClient agent(away.port());
    agent.send(AgentClient::request("POST", "/v1/chat/completions",
                                    {bearer(QStringLiteral("vmk-away"))}, "{}"));
    ASSERT_TRUE(agent.receiveAll());

    EXPECT_EQ(agent.status(), 502);
    const QJsonObject error = agent.json().value(QLatin1String("error")).toObject();
    // Only the start of the message is pinned, since the reason that follows it depends on the
    // network error.
    EXPECT_TRUE(error.value(QLatin1String("message"))
                    .toString()
                    .startsWith(QLatin1String("Velquarin is unreachable: ")))
        << agent.body().constData();
    EXPECT_EQ(error.value(QLatin1String("type")).toString(), QStringLiteral("vudi_unavailable"));
    EXPECT_EQ(error.value(QLatin1String("voda")).toString(), QStringLiteral("vudi_unavailable"));
}

TEST_F(ModelRelayTest, StreamsEachEventToTheAgentAsVudiSendsIt)
{
    FakeStream* events = vudi.stream("POST", modelPath);
    const auto agent =
        start("POST", "/v1/chat/completions", {bearer(modelKey)}, R"({"stream":true})");
    // The head has to arrive before any event is sent, so the relay may not wait for the first
    // body bytes.
    ASSERT_TRUE(
        agent->receiveUntil([](const QByteArray& bytes) { return bytes.contains("\r\n\r\n"); }));
    EXPECT_EQ(agent->statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(agent->header("Content-Type"), "text/event-stream");

    QByteArray all;
    for (const QByteArray event :
         {"data: {\"delta\":\"Hel\"}\n\n", "data: {\"delta\":\"lo\"}\n\n", "data: [DONE]\n\n"}) {
        // Each event reaches the agent before Vudi sends the next one.
        events->send(event);
        all += event;
        // Comparing with everything sent so far, not just the last event, also catches a lost,
        // repeated or reordered one.
        ASSERT_TRUE(
            agent->receiveUntil([&](const QByteArray& bytes) { return bytes.endsWith(all); }));
    }
    // The agent's connection stays open until the upstream stream is finished, even after the
    // [DONE] event, which is ordinary data to the relay.
    EXPECT_FALSE(agent->ended());
    events->finish();
    ASSERT_TRUE(agent->receiveAll());
    EXPECT_EQ(agent->body(), all);
}

TEST_F(ModelRelayTest, AnAgentThatHangsUpEndsTheTransferFromVudi)
{
    FakeStream* events = vudi.stream("POST", modelPath);
    const auto agent =
        start("POST", "/v1/chat/completions", {bearer(modelKey)}, R"({"stream":true})");
    // The upstream request must have arrived before the stream is used, as there would be no
    // transfer to break off otherwise.
    ASSERT_TRUE(waitUntil([&] { return events->requestCount() == 1; }));
    events->send("data: 1\n\n");
    ASSERT_TRUE(
        agent->receiveUntil([](const QByteArray& bytes) { return bytes.endsWith("data: 1\n\n"); }));
    agent->close();

    // Vudi's next events find the agent gone; the relay then hangs up on Vudi.
    for (int event = 0; event < 100 && events->clientConnected(); ++event) {
        events->send("data: more\n\n");
        waitUntil([&] { return !events->clientConnected(); }, 20);
    }
    EXPECT_FALSE(events->clientConnected());
}

// Vudi's stream far larger than the host may hold for an agent: 96 pieces of 1 MiB, each piece
// filled with a letter of its own, so that order shows.
QByteArray piece(int index)
{
    // Piece 0 is all A and piece 25 all Z; piece 26 starts again at A.
    return QByteArray(1 << 20, char('A' + index % 26));
}

constexpr int pieces = 96;

TEST_F(ModelRelayTest, AnAgentThatStopsReadingHoldsBackVudiAndIsDroppedAfterTheReadTimeOut)
{
    FakeStream* events = vudi.stream("POST", modelPath);
    const auto agent =
        start("POST", "/v1/chat/completions", {bearer(modelKey)}, R"({"stream":true})");
    ASSERT_TRUE(waitUntil([&] { return events->requestCount() == 1; }));
    // All 96 MiB are queued at once. What the relay does not take stays with FakeStream and is
    // counted by unsentBytes().
    for (int index = 0; index < pieces; ++index)
        events->send(piece(index));

    // The agent reads nothing: the host waits for it, with Vudi's stream left in Vudi's hands
    // apart from what the host and the two connections' system buffers may hold.
    // As long as the relay waits for Vudi's next bytes.
    const std::chrono::milliseconds stalled = ModelRelay::transferTimeout;
    // Tens of megabytes cross two TLS connections first: a loaded machine takes its time.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().contains(stalled); }, 60'000));
    // What was sent on is the total less what is unsent: with 60 MiB still unsent, 36 MiB would be
    // held, which is under the 40 MiB bound.
    const qint64 held = qint64(pieces) * (1 << 20) - events->unsentBytes();
    EXPECT_LT(held, 40 << 20) << "the host took " << held << " bytes of Vudi's stream";

    // Passing the time-out has to end both sides, the transfer from upstream and the agent's
    // connection.
    clock.advance(stalled);
    EXPECT_TRUE(waitUntil([&] { return !events->clientConnected(); }))
        << "the transfer from Vudi is cancelled";
    EXPECT_TRUE(agent->receiveAll()) << "the agent's connection is ended";
}

TEST_F(ModelRelayTest, ASlowAgentReceivesALongStreamWholeAndInOrder)
{
    FakeStream* events = vudi.stream("POST", modelPath);
    const auto agent =
        start("POST", "/v1/chat/completions", {bearer(modelKey)}, R"({"stream":true})");
    ASSERT_TRUE(waitUntil([&] { return events->requestCount() == 1; }));
    QByteArray all;
    // A quarter of 96 is 24 pieces, filled with A to X, so no letter repeats and a swapped piece
    // cannot go unnoticed.
    for (int index = 0; index < pieces / 4; ++index) {
        events->send(piece(index));
        all += piece(index);
    }
    events->finish();

    // The agent starts to read only here, after the upstream side has queued everything and
    // finished, so the end of the stream must not cut off data still on its way.
    ASSERT_TRUE(agent->receiveAll(60'000));
    EXPECT_EQ(agent->statusLine(), "HTTP/1.1 200 OK");
    // The comparison is made inside EXPECT_TRUE so that a failure prints the size received and not
    // 24 MiB of text.
    EXPECT_TRUE(agent->body() == all) << "received " << agent->body().size() << " bytes";
}

} // namespace

} // namespace ModelRelayTestLocal
