/*
 * Runs real Qt clients against a FakeVudi in the same process and checks both ends: what the
 * client received and what the server logged. The tests cover routing and logging, raw HTTP
 * parsing, held, delayed and cut answers, certificate trust, WebSocket traffic and a stalled
 * server. Client and server objects live in one thread, so a blocking call such as
 * waitForEncrypted would keep the server from answering; the tests wait with waitUntil and the
 * server's own wait methods instead.
 */
#include "tests/support/FakeVudi.h"
#include "tests/support/WaitUntil.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QSslSocket>
#include <QWebSocket>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Each test gets a fresh server with its own port, routes and request log, so counts start from
// zero.
class FakeVudiTest : public testing::Test
{
protected:
    // Without a tls argument the client trusts the test authority; the handshake test passes its
    // own configuration to take that trust away.
    QNetworkReply* send(const QByteArray& method, QAnyStringView target,
                        const QByteArray& body = {}, std::optional<QSslConfiguration> tls = {})
    {
        QNetworkRequest request(vudi.url(target));
        request.setSslConfiguration(tls.value_or(vudi.clientTls()));
        request.setRawHeader("X-Probe", "one");
        return network.sendCustomRequest(request, method, body);
    }

    // True means only that the reply ended, perhaps with an error, so tests check error() or the
    // status themselves.
    static bool finish(QNetworkReply* reply)
    {
        return waitUntil([reply] { return reply->isFinished(); });
    }

    // Reads the body out of the reply, so a second call on the same reply gives an empty object.
    static QJsonObject json(QNetworkReply* reply)
    {
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QUrl socketUrl(QAnyStringView target) const
    {
        // The server is built with its default TLS transport, so only the scheme has to change
        // from https to wss.
        QUrl url = vudi.url(target);
        url.setScheme(QStringLiteral("wss"));
        return url;
    }

    // Declared before the manager and so destroyed after it: the client side is gone before the
    // server closes.
    FakeVudi vudi;
    QNetworkAccessManager network;
};

TEST_F(FakeVudiTest, RoutesAnswerAndEveryRequestIsLoggedAsSent)
{
    vudi.on("POST", "/api/things", FakeReply::error(500, QStringLiteral("Old."), {}));
    // The lower-case method must hit the route above and replace it; the 201 checked below shows
    // that both happened.
    vudi.on("post", "/api/things", [](const FakeRequest& request) {
        return FakeReply::json(201, QJsonObject{{QStringLiteral("echo"),
                                                 request.json().value(QStringLiteral("name"))}})
            .withHeader("Set-Cookie", "a=1")
            .withHeader("Set-Cookie", "b=2");
    });

    // The query holds an encoded plus, a bare plus and an encoded space, which a decoder can
    // easily confuse.
    QNetworkReply* created =
        send("POST", "/api/things?q=a%2Bb&plus=x+y&space=%20", R"({"name":"Ada"})");
    ASSERT_TRUE(finish(created));
    EXPECT_EQ(created->error(), QNetworkReply::NoError);
    EXPECT_EQ(created->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    EXPECT_EQ(json(created).value(QStringLiteral("echo")).toString(), QStringLiteral("Ada"));
    // Two cookies show that repeated headers go out separately instead of the second replacing the
    // first.
    EXPECT_EQ(
        created->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>().size(), 2);

    // The same manager reuses the connection for the next request.
    QNetworkReply* missing = send("GET", "/api/missing%20thing");
    ASSERT_TRUE(finish(missing));
    EXPECT_EQ(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    EXPECT_EQ(json(missing), (QJsonObject{{QStringLiteral("message"), QStringLiteral("No route.")},
                                          {QStringLiteral("error"), QStringLiteral("not_found")}}));

    const QList<FakeRequest> requests = vudi.requests();
    ASSERT_EQ(requests.size(), 2);
    const FakeRequest& first = requests[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, QStringLiteral("/api/things"));
    // The raw target keeps the bytes as sent, while path and query hold the decoded values.
    EXPECT_EQ(first.rawTarget, "/api/things?q=a%2Bb&plus=x+y&space=%20");
    EXPECT_EQ(first.query.value(QStringLiteral("q")), QStringLiteral("a+b"));
    // A bare plus stays a plus: the query is not decoded like form data, where it would mean a
    // space.
    EXPECT_EQ(first.query.value(QStringLiteral("plus")), QStringLiteral("x+y"));
    EXPECT_EQ(first.query.value(QStringLiteral("space")), QStringLiteral(" "));
    // Sent as X-Probe, so the lookup has to ignore case.
    EXPECT_EQ(first.header("X-PROBE"), "one");
    EXPECT_EQ(first.body, R"({"name":"Ada"})");
    EXPECT_EQ(requests[1].path, QStringLiteral("/api/missing thing"));
    EXPECT_TRUE(requests[1].body.isEmpty());
}

TEST_F(FakeVudiTest, RequestsSentBackToBackOnOneConnectionAreAnsweredInOrder)
{
    vudi.on("POST", "/api/first", [](const FakeRequest& request) {
        return FakeReply::json(200, "\"" + request.body + "\"");
    });
    vudi.on("GET", "/api/second", FakeReply::json(200, QByteArray("\"second\"")));

    QSslSocket socket;
    socket.setSslConfiguration(vudi.clientTls());
    QByteArray answers;
    QObject::connect(&socket, &QSslSocket::readyRead, [&] { answers += socket.readAll(); });
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), vudi.port());
    // Both requests leave in one write, which QSslSocket queues until the handshake is done. The
    // first body comes in chunks of 3 and 2 bytes, "abc" and "de", which join to "abcde"; the note
    // after the second size is a chunk extension and not part of the body. The zero chunk ends it,
    // and the next byte already belongs to the GET.
    socket.write("POST /api/first HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "3\r\nabc\r\n2;note=1\r\nde\r\n0\r\n\r\n"
                 "GET /api/second HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // The second request asks for the connection to close, so the disconnect tells that both
    // answers have arrived in full.
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));

    const qsizetype first = answers.indexOf("\"abcde\"");
    const qsizetype second = answers.indexOf("\"second\"");
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(answers.count("HTTP/1.1 200 OK"), 2);
    ASSERT_EQ(vudi.requests().size(), 2);
    EXPECT_EQ(vudi.requests()[0].body, "abcde");
}

TEST_F(FakeVudiTest, HeldRequestAnswersOnlyWhenReleased)
{
    vudi.on("GET", "/api/slow",
            FakeReply::json(200, QJsonObject{{QStringLiteral("done"), true}}).held());
    vudi.on("GET", "/api/fast", FakeReply::json(200, QJsonObject{}).withDelay(1ms));

    QNetworkReply* slow = send("GET", "/api/slow");
    // The slow request must have reached the server before the fast one is sent; otherwise the
    // fast answer would prove nothing about the hold.
    ASSERT_TRUE(vudi.waitForRequests(1));
    QNetworkReply* fast = send("GET", "/api/fast");
    ASSERT_TRUE(finish(fast));
    EXPECT_EQ(fast->error(), QNetworkReply::NoError);
    // The hold blocks only its own request; the manager sends the second one over another
    // connection.
    EXPECT_FALSE(slow->isFinished());
    EXPECT_EQ(vudi.heldCount(), 1);

    vudi.release("/api/slow");
    ASSERT_TRUE(finish(slow));
    EXPECT_EQ(slow->error(), QNetworkReply::NoError);
    EXPECT_TRUE(json(slow).value(QStringLiteral("done")).toBool());
    EXPECT_EQ(vudi.heldCount(), 0);
}

TEST_F(FakeVudiTest, AnswerDroppedMidwayIsAnErrorAndTheServerGoesOn)
{
    vudi.on("GET", "/api/cut", FakeReply::json(200, QByteArray(4000, 'x')).droppedMidway());
    vudi.on("GET", "/api/after", FakeReply::json(200, QJsonObject{}));

    QNetworkReply* cut = send("GET", "/api/cut");
    ASSERT_TRUE(finish(cut));
    // The scripted status is 200, so the error comes from the broken transfer and not from the
    // status.
    EXPECT_NE(cut->error(), QNetworkReply::NoError);

    // The dropped connection cannot be used again, so this request also shows that the server
    // still accepts new ones.
    QNetworkReply* after = send("GET", "/api/after");
    ASSERT_TRUE(finish(after));
    EXPECT_EQ(after->error(), QNetworkReply::NoError);
}

TEST_F(FakeVudiTest, ClientNotTrustingTheTestAuthorityFailsTheHandshake)
{
    vudi.on("GET", "/api/ping", FakeReply::json(200, QJsonObject{}));

    // The default configuration does not include the test authority, so the client rejects the
    // server's certificate.
    QNetworkReply* reply = send("GET", "/api/ping", {}, QSslConfiguration::defaultConfiguration());
    ASSERT_TRUE(finish(reply));
    EXPECT_EQ(reply->error(), QNetworkReply::SslHandshakeFailedError);
    // The client gives up before sending any HTTP, so there is no request to log.
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(FakeVudiTest, WebSocketExchangesFramesAndClosesWithACode)
{
    FakeSocketEndpoint* endpoint = vudi.websocket("/api/ws");
    QWebSocket socket;
    socket.setSslConfiguration(vudi.clientTls());
    QStringList received;
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [&](const QString& text) { received.append(text); });
    bool ponged = false;
    QObject::connect(&socket, &QWebSocket::pong, [&] { ponged = true; });

    QNetworkRequest request(socketUrl("/api/ws?vodaWatch=1&token=a%2Bb"));
    request.setRawHeader("Cookie", "vc_session=abc");
    socket.open(request);
    ASSERT_TRUE(endpoint->waitForClients(1));
    // The two ends become ready at different moments: the server may hold the client before
    // QWebSocket has read the upgrade answer. Both are awaited before either one sends.
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    FakeSocketClient* client = endpoint->lastClient();
    EXPECT_EQ(client->request().query.value(QStringLiteral("token")), QStringLiteral("a+b"));
    EXPECT_EQ(client->request().header("cookie"), "vc_session=abc");
    // The upgrade is logged like any other request, under its path without the query.
    EXPECT_EQ(vudi.requestsTo("/api/ws").size(), 1);

    socket.sendTextMessage(QStringLiteral("hello"));
    socket.ping("are you there");
    ASSERT_TRUE(client->waitForTexts(1));
    EXPECT_EQ(client->texts(), QStringList{QStringLiteral("hello")});
    // QWebSocket emits pong only when the server has answered the ping.
    EXPECT_TRUE(waitUntil([&] { return ponged; }));
    EXPECT_EQ(client->pingsReceived(), 1);

    // 70000 one-byte characters exceed 65535, the largest length a WebSocket frame can state in 16
    // bits, so an unfragmented frame needs the 64-bit form.
    const QString longText(70000, QLatin1Char('w'));
    client->sendText(QStringLiteral("welcome"));
    client->sendText(longText);
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (QStringList{QStringLiteral("welcome"), longText}));

    // Codes 4000 to 4999 are left to applications by the WebSocket protocol; the code and the
    // reason must both reach the client unchanged.
    client->close(4001, QStringLiteral("Signed out."));
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    // Close codes above the enumeration's named values are read as plain numbers at once.
    const int closeCode = socket.closeCode();
    EXPECT_EQ(closeCode, 4001);
    EXPECT_EQ(socket.closeReason(), QStringLiteral("Signed out."));
    EXPECT_TRUE(client->waitForDisconnected());
}

TEST_F(FakeVudiTest, WebSocketUpgradeCanBeRefusedAndAConnectionDropped)
{
    FakeSocketEndpoint* endpoint = vudi.websocket("/api/ws");
    endpoint->refuse(
        FakeReply::error(401, QStringLiteral("Sign in again."), QStringLiteral("unauthorized")));
    QWebSocket socket;
    socket.setSslConfiguration(vudi.clientTls());
    bool failed = false;
    // In QWebSocket, error names both a getter and a signal, so the overload has to be picked by
    // its argument.
    QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     [&] { failed = true; });

    socket.open(socketUrl("/api/ws"));
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    // A refused upgrade yields no client, yet the request itself is still in the log.
    EXPECT_TRUE(endpoint->clients().isEmpty());
    EXPECT_EQ(vudi.requestsTo("/api/ws").size(), 1);

    endpoint->acceptUpgrades();
    // The same socket opens again, so the endpoint's change of mind is tested without a fresh
    // client.
    socket.open(socketUrl("/api/ws"));
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    ASSERT_TRUE(endpoint->waitForClients(1));
    endpoint->lastClient()->drop();
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    // The endpoint still returns the dropped client as its last one, now marked as disconnected.
    EXPECT_FALSE(endpoint->lastClient()->isConnected());
}

TEST_F(FakeVudiTest, ASilentServerAcceptsConnectionsAndNeverAnswersThem)
{
    vudi.on("GET", "/api/ping", FakeReply::json(200, QJsonObject{}));
    vudi.setSilent(true);
    QSslSocket stalled;
    stalled.setSslConfiguration(vudi.clientTls());
    stalled.connectToHostEncrypted(QStringLiteral("127.0.0.1"), vudi.port());
    // Silence is decided when a connection is accepted, so it may be lifted only after this one
    // has been counted; otherwise it could be served normally.
    ASSERT_TRUE(vudi.waitForSilentConnections(1));

    // A later connection is served: by then the silent one would have had its handshake.
    vudi.setSilent(false);
    QNetworkReply* answered = send("GET", "/api/ping");
    ASSERT_TRUE(finish(answered));
    EXPECT_EQ(answered->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // The TCP connection is up but TLS never started: lifting the silence does not wake
    // connections accepted during it.
    EXPECT_EQ(stalled.state(), QAbstractSocket::ConnectedState);
    EXPECT_FALSE(stalled.isEncrypted());
    // Only the ping was logged, since the stalled client never got far enough to send a request.
    EXPECT_EQ(vudi.requests().size(), 1);
}

} // namespace
