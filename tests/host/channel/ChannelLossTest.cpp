/*
 * Covers how a channel ends and what it does next: wait and reconnect, or stop for good. Tables of
 * rows drive most tests: one breaks an online channel from the server's side, one lets the token
 * refresh fail before a socket exists, others vary the time online or interrupt a refresh under
 * way. Waiting runs on the fixture's ManualClock, so a test reads the planned delay from
 * pendingDelays and moves time by hand, while network events are awaited with waitUntil. The
 * fixture records the ranges asked of the random source in draws and by default picks the low end,
 * which makes each delay predictable.
 */
#include "tests/host/channel/ChannelFixture.h"
#include "tests/support/FakeReply.h"

#include <QTcpServer>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using Delays = QList<std::chrono::milliseconds>;

// What Vudi does to an online channel.
struct LossRow
{
    const char* name;
    // Runs against the peer of a channel that is already online.
    std::function<void(FakeSocketClient*)> act;
    ChannelState after;
    // The reconnect delay, none when the channel stopped.
    std::optional<std::chrono::milliseconds> delay;
    // How often the revoked signal must have fired, 0 or 1.
    int revoked;
    // The code of the channel's own close frame, when it closed the socket.
    std::optional<quint16> closedWith;
};

void PrintTo(const LossRow& row, std::ostream* out)
{
    *out << row.name;
}

std::function<void(FakeSocketClient*)> closesWith(quint16 code)
{
    return [code](FakeSocketClient* peer) {
        peer->close(code, QStringLiteral("bye"));
    };
}

// The text is captured by value, because the returned function is stored in a row and runs long
// after this call has ended.
std::function<void(FakeSocketClient*)> sends(QString text)
{
    return [text](FakeSocketClient* peer) {
        peer->sendText(text);
    };
}

// Shortens the rows below by taking a plain literal instead of a QString.
ChannelState offline(const char* reason)
{
    return ChannelState::offline(QString::fromUtf8(reason));
}

ChannelState stopped(const char* reason)
{
    return ChannelState::stopped(QString::fromUtf8(reason));
}

class ChannelLossTest : public ChannelFixture, public testing::WithParamInterface<LossRow>
{};

// Applies one loss, checks the state it leads to, then moves the clock to prove that the channel
// reconnects exactly on time or not at all.
TEST_P(ChannelLossTest, ReconnectsOrStopsAsTheLossDemands)
{
    const LossRow& row = GetParam();
    makeChannel();
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);

    row.act(peer);
    ASSERT_TRUE(waitUntil([&] { return channel->state() != ChannelState::online(); }));
    EXPECT_EQ(channel->state(), row.after);
    EXPECT_EQ(states.last(), row.after);
    EXPECT_EQ(revoked, row.revoked);
    if (row.closedWith) {
        // The state changes before the close frame has crossed the network, so the peer's view has
        // to be awaited separately.
        ASSERT_TRUE(waitUntil([&] { return peer->closeCodeReceived().has_value(); }));
        EXPECT_EQ(peer->closeCodeReceived(), row.closedWith);
    }

    if (!row.delay) {
        // A stopped channel leaves no timer behind, neither for a reconnect nor for pings. Ten
        // minutes is well beyond the longest delay of one minute, and the one request to the
        // endpoint is the original handshake.
        EXPECT_EQ(clock.pendingDelays(), Delays());
        clock.advance(10min);
        EXPECT_EQ(channel->state(), row.after);
        EXPECT_EQ(vudi.requestsTo(u"/api/voda/connect").size(), 1);
        return;
    }
    // The reconnect is the single pending timer, so the timers of the lost connection are gone
    // too. One millisecond short of the delay nothing happens; the last one starts the next
    // attempt.
    EXPECT_EQ(clock.pendingDelays(), Delays{*row.delay});
    clock.advance(*row.delay - 1ms);
    EXPECT_EQ(channel->state(), row.after);
    clock.advance(1ms);
    EXPECT_EQ(channel->state(), ChannelState::connecting());
    ASSERT_TRUE(endpoint->waitForClients(2));
}

QString oversized()
{
    // The filler alone is 524,288 characters and the JSON around it adds 31, giving 524,319. That
    // is too much for a frame but far below the 2,097,153 characters of the row that makes the
    // socket itself give up.
    return QStringLiteral(R"({"type":"rpc.req","v":1,"x":")") + QString(524'288, QLatin1Char('x')) +
           QStringLiteral(R"("})");
}

// Close codes 4001 and 4003 stop the channel, 4002 and 4004 wait a minute, and the rest retry
// after a second. A frame the channel refuses makes it close with 1008, which then also appears in
// its reason. An update_required frame is obeyed even at version 3, while a flow frame of version
// 2 is refused. If its message is not a string, "update required" stands in.
INSTANTIATE_TEST_SUITE_P(
    Losses, ChannelLossTest,
    testing::Values(
        LossRow{"replaced", closesWith(4002), offline("Disconnected (4002)."), 60s, 0, {}},
        LossRow{"featureDisabled", closesWith(4004), offline("Disconnected (4004)."), 60s, 0, {}},
        // An expired token is an ordinary loss: the next handshake refreshes it.
        LossRow{"tokenExpired", closesWith(4005), offline("Disconnected (4005)."), 1s, 0, {}},
        LossRow{"closedNormally", closesWith(1000), offline("Disconnected (1000)."), 1s, 0, {}},
        LossRow{"droppedWithoutCloseFrame",
                [](FakeSocketClient* peer) { peer->drop(); },
                offline("Disconnected (0)."),
                1s,
                0,
                {}},
        LossRow{"revoked",
                closesWith(4001),
                stopped("This computer was signed out of Velquarin."),
                std::nullopt,
                1,
                {}},
        LossRow{"updateRequiredClose",
                closesWith(4003),
                stopped("Vudi needs a newer Velquarin host."),
                std::nullopt,
                0,
                {}},
        LossRow{"updateRequiredFrame",
                sends(QStringLiteral(R"({"type":"update_required","v":3,"message":"Get 0.2."})")),
                stopped("Vudi needs a newer Velquarin host: Get 0.2."), std::nullopt, 0, 1000},
        LossRow{"updateRequiredFrameWithoutMessage",
                sends(QStringLiteral(R"({"type":"update_required","v":1,"message":5})")),
                stopped("Vudi needs a newer Velquarin host: update required"), std::nullopt, 0,
                1000},
        LossRow{"frameTooLarge", sends(oversized()), offline("Disconnected (1008)."), 1s, 0, 1008},
        // The socket itself closes the connection: no close code came from Vudi.
        LossRow{"messageOverTheSocketsLimit", sends(QString(0x200001, QLatin1Char('x'))),
                offline("Disconnected (0)."), 1s, 0, 1009},
        LossRow{"notJson", sends(QStringLiteral("hello")), offline("Disconnected (1008)."), 1s, 0,
                1008},
        LossRow{"newerVersionOnline", sends(QStringLiteral(R"({"type":"flow","v":2})")),
                offline("Disconnected (1008)."), 1s, 0, 1008},
        LossRow{"typeOfTheHost", sends(QStringLiteral(R"({"type":"hello","v":1})")),
                offline("Disconnected (1008)."), 1s, 0, 1008},
        LossRow{"badChatId", sends(QStringLiteral(R"({"type":"stop","v":1,"chatId":"-x"})")),
                offline("Disconnected (1008)."), 1s, 0, 1008}),
    [](const testing::TestParamInfo<LossRow>& info) { return info.param.name; });

// The peer is told only a general reason, not what was wrong with the text, here an object that
// never closes.
TEST_F(ChannelFixture, TheCodecsRefusalClosesWithProtocolError)
{
    makeChannel();
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);
    peer->sendText(QStringLiteral("{"));
    ASSERT_TRUE(waitUntil([&] { return peer->closeCodeReceived().has_value(); }));
    EXPECT_EQ(peer->closeCodeReceived(), 1008);
    EXPECT_EQ(peer->closeReasonReceived(), QStringLiteral("protocol error"));
}

// How the link's refresh before the handshake fails.
struct RefreshRow
{
    const char* name;
    int status;
    // The error code in the reply's body, which together with the status decides the outcome.
    const char* code;
    ChannelState after;
    std::optional<std::chrono::milliseconds> delay;
    int revoked;
};

void PrintTo(const RefreshRow& row, std::ostream* out)
{
    *out << row.name;
}

class ChannelRequestLossTest : public ChannelFixture, public testing::WithParamInterface<RefreshRow>
{};

// The refresh fails before the handshake, so the channel must reach its next state without ever
// opening a socket.
TEST_P(ChannelRequestLossTest, ActsOnTheLinksError)
{
    const RefreshRow& row = GetParam();
    vudi.on(
        "POST", u"/api/voda/device/refresh",
        FakeReply::error(row.status, QStringLiteral("Vudi says no."), QString::fromUtf8(row.code)));
    // Too little time left for a channel: the handshake first refreshes the token.
    makeChannel(signedIn(100s));
    channel->start();
    ASSERT_TRUE(waitUntil([&] { return channel->state() != ChannelState::connecting(); }));
    EXPECT_EQ(channel->state(), row.after);
    EXPECT_EQ(revoked, row.revoked);
    EXPECT_TRUE(endpoint->clients().isEmpty());
    if (row.delay)
        EXPECT_EQ(clock.pendingDelays(), Delays{*row.delay});
    else
        EXPECT_EQ(clock.pendingDelays(), Delays());
}

// Both an expired sign-in and a refused token stop the channel without the revoked signal; only
// device_revoked raises it. Errors that may pass keep the server's own message as the reason.
// feature_disabled waits a minute, although serverError, also a 5xx status, waits only a second.
INSTANTIATE_TEST_SUITE_P(
    RefreshFailures, ChannelRequestLossTest,
    testing::Values(
        RefreshRow{"invalidToken", 401, "invalid_device_token",
                   stopped("The sign-in expired. Sign in again."), std::nullopt, 0},
        RefreshRow{"signInExpired", 400, "sign_in_expired",
                   stopped("The sign-in expired. Sign in again."), std::nullopt, 0},
        RefreshRow{"deviceRevoked", 403, "device_revoked",
                   stopped("This computer was signed out of Velquarin."), std::nullopt, 1},
        RefreshRow{"featureDisabled", 503, "feature_disabled", offline("Vudi says no."), 60s, 0},
        // Only a 401 means the token itself was refused.
        RefreshRow{"invalidTokenOtherStatus", 500, "invalid_device_token", offline("Vudi says no."),
                   1s, 0},
        RefreshRow{"serverError", 500, "server_error", offline("Vudi says no."), 1s, 0}),
    [](const testing::TestParamInfo<RefreshRow>& info) { return info.param.name; });

TEST_F(ChannelFixture, BacksOffUniformlyUpToAMinute)
{
    endpoint->refuse(FakeReply::error(503, QStringLiteral("Busy."), QStringLiteral("busy")));
    // Picks the upper end, so each delay equals the top of its range and the cap of 60,000 ms
    // becomes visible.
    pick = [](qint64, qint64 high) {
        return high;
    };
    makeChannel();
    channel->start();

    // The top starts at 2,000 and doubles with each failure, and the bottom is half of it. The
    // sixth would be 64,000 but is cut to 60,000, which makes its bottom 30,000; from there the
    // range stays the same.
    const QList<std::pair<qint64, qint64>> expected = {
        {1000, 2000},   {2000, 4000},   {4000, 8000},   {8000, 16000},
        {16000, 32000}, {30000, 60000}, {30000, 60000},
    };
    for (qsizetype attempt = 0; attempt < expected.size(); ++attempt) {
        // A draw marks the point where the refusal has been handled and the next delay chosen.
        // Moving the clock before that would find no timer to fire.
        ASSERT_TRUE(waitUntil([&] { return draws.size() == attempt + 1; })) << attempt;
        EXPECT_EQ(draws.last(), expected[attempt]) << attempt;
        EXPECT_EQ(channel->state(), offline("Busy.")) << "Vudi's refusal is read";
        const std::chrono::milliseconds delay(expected[attempt].second);
        ASSERT_EQ(clock.pendingDelays(), Delays{delay});
        clock.advance(delay);
    }
    // A refused upgrade never counts as a client.
    EXPECT_TRUE(endpoint->clients().isEmpty());
}

struct LongLivedRow
{
    const char* name;
    std::chrono::seconds online;
    // The range drawn for the reconnect after the long connection is lost.
    std::pair<qint64, qint64> next;
};

void PrintTo(const LongLivedRow& row, std::ostream* out)
{
    *out << row.name;
}

class ChannelLongLivedTest : public ChannelFixture, public testing::WithParamInterface<LongLivedRow>
{};

TEST_P(ChannelLongLivedTest, StartsTheBackOffAgainOnlyAfterThirtySecondsOnline)
{
    // Two failed attempts first.
    endpoint->refuse(FakeReply::error(503, QStringLiteral("Busy."), QStringLiteral("busy")));
    makeChannel();
    channel->start();
    // The failures draw 1000 to 2000 and then 2000 to 4000. Advancing by the low end matches the
    // fixture's default pick, so each advance starts the next attempt.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(waitUntil([&] { return draws.size() == qsizetype(attempt); }));
        clock.advance(std::chrono::milliseconds(draws.last().first));
    }
    // The third attempt has just begun and is the first to be let through.
    endpoint->acceptUpgrades();
    ASSERT_TRUE(endpoint->waitForClients(1));
    FakeSocketClient* peer = endpoint->lastClient();
    peer->sendText(QStringLiteral(R"({"type":"hello.ack","v":1})"));
    ASSERT_TRUE(waitUntil([&] { return channel->state() == ChannelState::online(); }));

    ASSERT_TRUE(passOnline(peer, GetParam().online));
    peer->drop();
    // The third draw tells whether the failures before the connection still count: 4000 to 8000 if
    // they do, 1000 to 2000 if the count began again.
    ASSERT_TRUE(waitUntil([&] { return draws.size() == 3; }));
    EXPECT_EQ(draws.last(), GetParam().next);
}

// Exactly thirty seconds is not enough; the time online has to exceed it.
INSTANTIATE_TEST_SUITE_P(Connections, ChannelLongLivedTest,
                         testing::Values(LongLivedRow{"thirtyOneSeconds", 31s, {1000, 2000}},
                                         LongLivedRow{"thirtySeconds", 30s, {4000, 8000}},
                                         LongLivedRow{"twentySeconds", 20s, {4000, 8000}}),
                         [](const testing::TestParamInfo<LongLivedRow>& info) {
                             return info.param.name;
                         });

TEST_F(ChannelFixture, AnUnansweredPingIsALoss)
{
    makeChannel();
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);
    // Pings go out every 30 seconds, so a minute brings two, both answered.
    ASSERT_TRUE(passOnline(peer, 60s));
    EXPECT_EQ(peer->pingsReceived(), 2);
    EXPECT_EQ(channel->state(), ChannelState::online());

    peer->setAnswersPings(false);
    clock.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return peer->pingsReceived() == 3; }));
    // The channel still receives a frame after the unanswered ping. That does not replace the
    // pong: the loss follows all the same when the next ping is due.
    ASSERT_TRUE(roundTrip(peer));
    EXPECT_EQ(channel->state(), ChannelState::online());
    clock.advance(30s);
    // Checked without waiting, because the clock's own timer declares the loss. The channel gives
    // up by itself here, so the reason carries no close code.
    EXPECT_EQ(channel->state(), offline("Disconnected."));
    ASSERT_TRUE(waitUntil([&] { return peer->closeCodeReceived().has_value(); }));
    EXPECT_EQ(peer->closeCodeReceived(), 1001);
}

TEST_F(ChannelFixture, AHandshakeThatNeverEndsIsALossAfterSixtySeconds)
{
    // Listens but never answers, so the connection opens while the upgrade stays without a reply.
    // Port 0 lets the system choose a free one.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    HostState state = signedIn();
    state.server = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    makeChannel(state);
    channel->start();
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));

    // The limit is exact: still connecting after 59 seconds, lost at 60. No close frame was ever
    // received, which gives code 0.
    clock.advance(59s);
    EXPECT_EQ(channel->state(), ChannelState::connecting());
    clock.advance(1s);
    EXPECT_EQ(channel->state(), offline("Disconnected (0)."));
}

TEST_F(ChannelFixture, StoppingClosesNormallyAndNothingReconnects)
{
    makeChannel();
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);
    channel->stop(QStringLiteral("Stopped"));
    EXPECT_EQ(channel->state(), stopped("Stopped"));
    ASSERT_TRUE(waitUntil([&] { return peer->closeCodeReceived().has_value(); }));
    // 1000 is the normal closure code, unlike the 1001 sent after a missing pong.
    EXPECT_EQ(peer->closeCodeReceived(), 1000);
    EXPECT_EQ(clock.pendingDelays(), Delays());

    // Started again, a stopped channel connects afresh.
    FakeSocketClient* again = goOnline();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(endpoint->clients().size(), 2);
}

struct LateRow
{
    const char* name;
    // What happens while the handshake's token refresh is under way.
    std::function<void(Channel&)> meanwhile;
};

void PrintTo(const LateRow& row, std::ostream* out)
{
    *out << row.name;
}

class ChannelLateRequestTest : public ChannelFixture, public testing::WithParamInterface<LateRow>
{};

TEST_P(ChannelLateRequestTest, ALateHandshakeRequestNeverOpensASocket)
{
    // The reply is held back, which keeps the refresh open until releaseAll and leaves room to act
    // in between.
    vudi.on("POST", u"/api/voda/device/refresh",
            FakeReply::json(
                200, QJsonObject{{QStringLiteral("access_token"), QStringLiteral("access-2")},
                                 {QStringLiteral("refresh_token"), QStringLiteral("refresh-2")},
                                 {QStringLiteral("expires_in"), 900}})
                .held());
    makeChannel(signedIn(100s));
    channel->start();
    // The refresh has reached the server here, so the row's action falls between request and
    // reply.
    ASSERT_TRUE(vudi.waitForRequests(1));

    GetParam().meanwhile(*channel);
    vudi.releaseAll();
    // The link takes over the new tokens even if the channel was stopped meanwhile. Waiting for
    // them ensures that the late reply has been processed before the channel is started again.
    ASSERT_TRUE(waitUntil([&] { return link->state().accessToken == QLatin1String("access-2"); }));
    // Only the "stop" row needs this; in the "restart" row the channel is already connecting.
    if (channel->state().is(ChannelState::Kind::stopped))
        channel->start();

    FakeSocketClient* peer = endpoint->waitForClients(1) ? endpoint->lastClient() : nullptr;
    ASSERT_NE(peer, nullptr);
    peer->sendText(QStringLiteral(R"({"type":"hello.ack","v":1})"));
    ASSERT_TRUE(waitUntil([&] { return channel->state() == ChannelState::online(); }));
    // Gives a second socket, opened by the outdated request, time to appear before the counts are
    // checked.
    ASSERT_TRUE(roundTrip(peer));
    EXPECT_EQ(endpoint->clients().size(), 1);
    EXPECT_EQ(vudi.requestsTo(u"/api/voda/connect").size(), 1);
    // The one handshake used the refreshed token, not the one that was about to expire.
    EXPECT_EQ(peer->request().header("authorization"), "Bearer access-2");
}

INSTANTIATE_TEST_SUITE_P(During, ChannelLateRequestTest,
                         testing::Values(LateRow{"stop",
                                                 [](Channel& channel) {
                                                     channel.stop(QStringLiteral("Stopped"));
                                                 }},
                                         LateRow{"restart",
                                                 [](Channel& channel) {
                                                     channel.start();
                                                 }}),
                         [](const testing::TestParamInfo<LateRow>& info) {
                             return info.param.name;
                         });

TEST_F(ChannelFixture, GoingAwayWhileOnlineEndsTheConnection)
{
    makeChannel();
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);
    // Destroys the channel without calling stop first. The clock lives on in the fixture, so a
    // timer left in it could still fire for an object that is gone; the empty list shows there is
    // none.
    channel.reset();
    EXPECT_TRUE(peer->waitForDisconnected());
    EXPECT_EQ(clock.pendingDelays(), Delays());
}

} // namespace
