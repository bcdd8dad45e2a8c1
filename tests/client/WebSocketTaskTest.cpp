/*
 * Drives the sockets handed out by VudiAPI against a fake server that the fixture owns. A test
 * builds a client, takes a task from socket(), hooks up signals, and only then calls start(), so
 * that no early signal is missed. Network progress needs the event loop, which the wait helpers
 * run, while the opening time limit follows the manual clock. Server behaviour such as refusing or
 * staying silent has to be set before the start it should affect.
 */
#include "client/api/WebSocketTask.h"
#include "client/api/VudiAPI.h"
#include "client/async/Cancelled.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <gmock/gmock.h>

namespace {

using namespace std::chrono_literals;

// 32 MiB is 32 * 1,048,576 = 33,554,432 bytes. The tests fill messages with ASCII letters, so the
// character count equals the UTF-8 byte count.
constexpr qsizetype longestMessage = 33'554'432;

class WebSocketTaskTest : public testing::Test
{
protected:
    // The client needs the fake server's TLS settings to connect, and the fixture's clock so that
    // a test can move its time limits by hand.
    std::unique_ptr<VudiAPI> client(const QString& cookie = QStringLiteral("s3cr3t"))
    {
        SessionConfiguration configuration;
        configuration.tls = server.clientTls();
        return std::make_unique<VudiAPI>(Origin(server.originText()), cookie, configuration, clock);
    }

    // Starts the task and waits until both ends hold the connection.
    FakeSocketClient* connect(WebSocketTask& task)
    {
        task.start();
        // The count is read before the event loop has run, so it still holds just the earlier
        // peers: with one client present, this waits for two. Either wait running out gives
        // nullptr, which callers must check before using the peer.
        if (!feed->waitForClients(int(feed->clients().size()) + 1) ||
            !waitUntil([&] { return task.socket()->state() == QAbstractSocket::ConnectedState; }))
            return nullptr;
        return feed->lastClient();
    }

    // Used before checking that something did not happen. One handled event can queue another, so
    // a single round could miss a late effect.
    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    FakeVudi server;
    ManualClock clock;
    // Must stay below server, because members are initialized in declaration order and this one
    // calls into it.
    FakeSocketEndpoint* feed = server.websocket(u"/api/ws");
};

TEST_F(WebSocketTaskTest, OpensTheFeedOnTheOriginsPortWithTheSessionCookieOnly)
{
    auto api = client();
    WebSocketTask task = api->socket();
    EXPECT_EQ(task.request().url().scheme(), QStringLiteral("wss"));
    EXPECT_EQ(task.request().url().port(), server.port());
    // Asking for a socket does not open it; the connection begins with start().
    EXPECT_EQ(task.socket()->state(), QAbstractSocket::UnconnectedState);

    FakeSocketClient* peer = connect(task);
    ASSERT_NE(peer, nullptr);
    const FakeRequest& upgrade = peer->request();
    EXPECT_EQ(upgrade.rawTarget, "/api/ws?vodaWatch=1&include=device");
    // Comparing the whole list also proves that the cookie header is sent just once.
    EXPECT_EQ(upgrade.headerValues("cookie"), QList<QByteArray>{"vc_session=s3cr3t"});
    EXPECT_FALSE(upgrade.hasHeader("sec-websocket-protocol"));
    EXPECT_FALSE(upgrade.hasHeader("origin"));

    // Empty cookie text must leave the header out altogether, not send "vc_session=" with no
    // value.
    auto anonymous = client(QString());
    WebSocketTask bare = anonymous->socket();
    FakeSocketClient* second = connect(bare);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->request().hasHeader("cookie"));
}

TEST_F(WebSocketTaskTest, TakesAMessageOfUpTo32MiBAndFailsOnALargerOne)
{
    auto api = client();
    WebSocketTask task = api->socket();
    QList<qsizetype> received;
    QObject::connect(task.socket(), &QWebSocket::textMessageReceived,
                     [&](const QString& message) { received.append(message.size()); });
    FakeSocketClient* peer = connect(task);
    ASSERT_NE(peer, nullptr);

    peer->sendText(QString(longestMessage, QLatin1Char('a')));
    // Moving 32 MiB through TLS can be slow, hence the longer limit of 30,000 ms.
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }, 30'000));
    EXPECT_EQ(received.first(), longestMessage);

    // A peer that keeps sending after the oversized message must not take the client down.
    peer->sendText(QString(longestMessage + 1, QLatin1Char('b')));
    peer->sendText(QString(longestMessage, QLatin1Char('c')));
    ASSERT_TRUE(waitUntil(
        [&] { return task.socket()->state() == QAbstractSocket::UnconnectedState; }, 30'000));
    // Still 1: neither the message one byte too long nor the permitted one sent after it was
    // delivered.
    EXPECT_EQ(received.size(), 1);
    EXPECT_EQ(task.socket()->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
}

TEST_F(WebSocketTaskTest, TrustsOnlyTheClientsOwnTlsSettings)
{
    // Built without the server's TLS settings, so the handshake fails before the upgrade request,
    // and the session cookie in it, can be sent.
    VudiAPI stranger(Origin(server.originText()), QStringLiteral("s3cr3t"));
    WebSocketTask task = stranger.socket();
    bool failed = false;
    // In QWebSocket, error names both a getter and a signal, so the signal has to be picked by its
    // argument type.
    QObject::connect(task.socket(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     [&] { failed = true; });
    task.start();
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_NE(task.socket()->state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(feed->clients().isEmpty());
}

TEST_F(WebSocketTaskTest, ClosingTheClientEndsItsSocketsAndRefusesNewOnes)
{
    auto api = client();
    WebSocketTask task = api->socket();
    FakeSocketClient* peer = connect(task);
    ASSERT_NE(peer, nullptr);

    api->close();
    // Checked without waiting: close() must leave the socket unconnected by the time it returns.
    // The peer learns of it through the network, so that side needs a wait.
    EXPECT_EQ(task.socket()->state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(peer->waitForDisconnected());
    EXPECT_THROW(api->socket(), Cancelled);
}

TEST_F(WebSocketTaskTest, ASocketNotOpenSixtySecondsAfterStartingIsAborted)
{
    server.setSilent(true);
    auto api = client();
    WebSocketTask task = api->socket();
    int ended = 0;
    QObject::connect(task.socket(), &QWebSocket::disconnected, [&] { ++ended; });
    task.start();
    // The attempt must have reached the server before the clock moves, so that the limit is tested
    // on a connection that is stuck halfway.
    ASSERT_TRUE(server.waitForSilentConnections(1));

    // 59,999 ms leaves the attempt running, and the 1 ms added below makes exactly 60,000.
    clock.advance(59'999ms);
    settle();
    EXPECT_EQ(ended, 0);
    EXPECT_NE(task.socket()->state(), QAbstractSocket::UnconnectedState);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    EXPECT_EQ(task.socket()->state(), QAbstractSocket::UnconnectedState);

    // A socket that opened in time is left alone, and so is one that failed.
    server.setSilent(false);
    WebSocketTask opened = api->socket();
    ASSERT_NE(connect(opened), nullptr);
    feed->refuse(FakeReply::error(503, QStringLiteral("Busy."), QStringLiteral("busy")));
    WebSocketTask refused = api->socket();
    bool failed = false;
    QObject::connect(refused.socket(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     [&] { failed = true; });
    refused.start();
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    // Opening and failing must each cancel the time limit, and the first task's has already fired.
    // A limit left behind would show up here, or abort the opened socket in the 60 seconds that
    // follow.
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    clock.advance(60s);
    settle();
    EXPECT_EQ(opened.socket()->state(), QAbstractSocket::ConnectedState);
}

TEST_F(WebSocketTaskTest, ARefusedOpeningTellsTheStatusTheServerAnswered)
{
    auto api = client();
    for (const int status : {401, 503}) {
        feed->refuse(FakeReply::error(status, QStringLiteral("No."), QStringLiteral("no")));
        WebSocketTask task = api->socket();
        bool failed = false;
        QObject::connect(task.socket(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                         [&] { failed = true; });
        task.start();
        ASSERT_TRUE(waitUntil([&] { return failed; }));
        EXPECT_EQ(task.refusal(), status);
    }
    // The refusal set in the loop would otherwise apply to this opening too.
    feed->acceptUpgrades();
    WebSocketTask task = api->socket();
    ASSERT_NE(connect(task), nullptr);
    EXPECT_EQ(task.refusal(), std::nullopt);

    server.setSilent(true);
    WebSocketTask stalled = api->socket();
    stalled.start();
    ASSERT_TRUE(server.waitForSilentConnections(1));
    clock.advance(60s);
    ASSERT_TRUE(
        waitUntil([&] { return stalled.socket()->state() == QAbstractSocket::UnconnectedState; }));
    // Running out of time is no refusal: the silent server never answered with a status, so there
    // is none to report.
    EXPECT_EQ(stalled.refusal(), std::nullopt);
}

} // namespace
