/*
 * Checks when the gateway reuses, replaces or gives up its connections to the server for model
 * calls. Each table row scripts a ScriptedVudi, makes one agent call per expected status with a
 * pause on the manual clock in between, and compares the server's counts of connections and
 * requests. The single tests after the table cover an untrusted certificate, the HTTP version
 * offered in the handshake and a chat id that would break a header. A test that builds its own
 * Gateway enters a model key first, and the agent then presents that key as its bearer token.
 */
#include "host/gateway/VudiConnections.h"
#include "tests/host/gateway/GatewayFixture.h"
#include "tests/host/gateway/ScriptedVudi.h"

#include <ostream>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ModelConnectionsTestLocal {

namespace {

using Act = ScriptedVudi::Act;
using std::chrono::milliseconds;

const QString modelPath = QStringLiteral("/api/voda/device/v1/chat/completions");

// One scenario. Once `acts` is used up, or when it is empty, the server gives ordinary answers:
// the chunked row has two acts for three calls.
struct ConnectionRow
{
    const char* name;
    // Connections the server closes before their TLS handshake.
    int refused;
    QList<Act> acts;
    QByteArray extraHeader;
    // Between one call and the next.
    milliseconds pause;
    // One status for each agent call; the length of this list sets the number of calls.
    QList<int> statuses;
    // Refused connections count here as well, though no request arrives on them: one refusal and
    // one served call make 2 connections and 1 request.
    int connections;
    int requests;
};

void PrintTo(const ConnectionRow& row, std::ostream* out)
{
    *out << row.name;
}

class ModelConnectionsTest : public GatewayFixture,
                             public testing::WithParamInterface<ConnectionRow>
{};

TEST_P(ModelConnectionsTest, KeepsConnectionsOpenAndNeverSendsARequestTwice)
{
    const ConnectionRow& row = GetParam();
    ScriptedVudi server(row.acts);
    server.refused = row.refused;
    server.extraHeader = row.extraHeader;
    HostState state = signedIn();
    state.server = server.origin();
    const auto serverLink = link(state);
    Gateway relay(*serverLink, remote, clock);
    relay.keys().enter(session, QStringLiteral("vmk-scripted"), QStringLiteral("vik-scripted"));

    for (qsizetype call = 0; call < row.statuses.size(); ++call) {
        // The pause falls between calls, so the first call starts without one and a single-call
        // row never uses it.
        if (call > 0)
            clock.advance(row.pause);
        AgentClient agent(relay.port());
        agent.send(AgentClient::request("POST", "/v1/chat/completions",
                                        {bearer(QStringLiteral("vmk-scripted"))}, "{}"));
        ASSERT_TRUE(agent.receiveAll()) << "call " << call;
        EXPECT_EQ(agent.status(), row.statuses[call]) << "call " << call;
        if (agent.status() == 200) {
            // The expected body depends on the server's request count, which ties each answer to
            // the request just served rather than to an earlier one.
            EXPECT_EQ(agent.body(), ScriptedVudi::answerBody(server.requests)) << "call " << call;
        }
        // What the server closed is closed on the relay's side too before the next call.
        ASSERT_TRUE(waitUntil([&] { return server.closed == server.closing; }));
    }
    EXPECT_EQ(server.connections, row.connections);
    EXPECT_EQ(server.requests, row.requests);
}

// Taken from the code under test so that the rows follow a changed limit. A pause of one
// millisecond less reuses the connection, and a pause of exactly the limit already replaces it.
const milliseconds idle = VudiConnections::idleLimit;

using ModelUpstreamTest = GatewayFixture;

// In the lost-request row, call 1 is served, call 2 reaches the server and is answered 502 when
// the connection drops, and call 3 opens a new one: 2 connections, 3 requests, none repeated. A
// connection closed before the request went out may be replaced, but only once. With timeout=2 a
// pause of 1.5 s already leads to a new connection, so the relay stops reusing one before the
// server's limit is reached, while 0.5 s keeps it.
INSTANTIATE_TEST_SUITE_P(
    ModelRelay, ModelConnectionsTest,
    testing::Values(
        ConnectionRow{"calls_in_a_row_share_one_connection",
                      0,
                      {},
                      {},
                      milliseconds(0),
                      {200, 200, 200},
                      1,
                      3},
        ConnectionRow{"chunked_answers_keep_it_open",
                      0,
                      {Act::AnswerChunked, Act::AnswerChunked},
                      {},
                      milliseconds(0),
                      {200, 200, 200},
                      1,
                      3},
        ConnectionRow{"closed_by_the_server_while_idle_is_replaced",
                      0,
                      {Act::AnswerThenHangUp},
                      {},
                      milliseconds(0),
                      {200, 200},
                      2,
                      2},
        ConnectionRow{"a_request_lost_with_its_connection_is_not_sent_again",
                      0,
                      {Act::Answer, Act::HangUp},
                      {},
                      milliseconds(0),
                      {200, 502, 200},
                      2,
                      3},
        ConnectionRow{"closed_before_the_request_went_out_is_replaced_once",
                      1,
                      {},
                      {},
                      milliseconds(0),
                      {200},
                      2,
                      1},
        ConnectionRow{
            "closed_twice_before_the_request_went_out", 2, {}, {}, milliseconds(0), {502}, 2, 0},
        ConnectionRow{
            "idle_up_to_the_limit_is_reused", 0, {}, {}, idle - milliseconds(1), {200, 200}, 1, 2},
        ConnectionRow{"idle_past_the_limit_is_replaced", 0, {}, {}, idle, {200, 200}, 2, 2},
        ConnectionRow{"the_servers_idle_time_is_kept_to",
                      0,
                      {},
                      "Keep-Alive: timeout=2\r\n",
                      milliseconds(1'500),
                      {200, 200},
                      2,
                      2},
        ConnectionRow{"within_the_servers_idle_time",
                      0,
                      {},
                      "Keep-Alive: timeout=2\r\n",
                      milliseconds(500),
                      {200, 200},
                      1,
                      2}));

TEST_F(ModelUpstreamTest, AModelCallToAServerWhoseCertificateIsNotTrustedIsRefused)
{
    // A good answer stands ready, so a request that got through would show as 200 and in the list
    // of requests.
    vudi.on("POST", modelPath, FakeReply::json(200, QByteArray("{}")));
    // The default TLS configuration replaces the fixture's own trust, so the handshake fails and
    // the model key's request is never sent.
    VudiLink untrusting(signedIn(), store, clock, false, QSslConfiguration::defaultConfiguration());
    Gateway relay(untrusting, remote, clock);
    relay.keys().enter(session, QStringLiteral("vmk-untrusting"), QStringLiteral("vik-x"));
    AgentClient agent(relay.port());
    agent.send(AgentClient::request("POST", "/v1/chat/completions",
                                    {bearer(QStringLiteral("vmk-untrusting"))}, "{}"));
    ASSERT_TRUE(agent.receiveAll());

    EXPECT_EQ(agent.status(), 502);
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(ModelUpstreamTest, TheRelaySpeaksHttp11ToAServerThatWouldChooseHttp2)
{
    ScriptedVudi server({Act::Answer});
    // The server lists HTTP/2 first and the client configuration below offers both, so HTTP/1.1
    // can result only if the relay narrows what it offers.
    server.protocols = {QByteArray(QSslConfiguration::ALPNProtocolHTTP2),
                        QByteArray(QSslConfiguration::NextProtocolHttp1_1)};
    HostState state = signedIn();
    state.server = server.origin();
    // Trust that offers HTTP/2 as well, as one made for Qt's own requests may.
    QSslConfiguration offering = vudi.clientTls();
    offering.setAllowedNextProtocols(server.protocols);
    VudiLink serverLink(state, store, clock, false, offering);
    Gateway relay(serverLink, remote, clock);
    relay.keys().enter(session, QStringLiteral("vmk-http2"), QStringLiteral("vik-http2"));
    AgentClient agent(relay.port());
    agent.send(AgentClient::request("POST", "/v1/chat/completions",
                                    {bearer(QStringLiteral("vmk-http2"))}, "{}"));
    ASSERT_TRUE(agent.receiveAll());

    EXPECT_EQ(agent.status(), 200);
    // The single entry also shows that one handshake was enough, with no second try after a wrong
    // choice.
    EXPECT_EQ(server.negotiated,
              QList<QByteArray>{QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
}

TEST_F(ModelUpstreamTest, AChatIdThatWouldEndAHeaderLineIsNotSent)
{
    vudi.on("POST", modelPath, FakeReply::json(200, QByteArray("{}")));
    // The CR LF would end the chat header and turn the rest of the id into a header of its own.
    // The call is refused as a whole; the id is not cut or cleaned.
    session.chat = QStringLiteral("chat-1\r\nX-Injected: yes");
    const auto agent = ask("POST", "/v1/chat/completions", {bearer(modelKey)}, "{}");

    EXPECT_EQ(agent->status(), 502);
    EXPECT_TRUE(vudi.requests().isEmpty());
}

} // namespace

} // namespace ModelConnectionsTestLocal
