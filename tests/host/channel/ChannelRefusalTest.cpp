/*
 * Scripts a fake Vudi that turns down the channel's upgrade and checks what the channel does next:
 * refresh the token and reconnect, stop, or go offline and try again later. Replies are set before
 * start(), because the first upgrade goes out from there. Each test waits for a state or a
 * back-off draw first and then compares the requests Vudi recorded, so the counts are taken once
 * the channel has reacted. Retry timers run on the fixture's clock, which a test moves forward
 * itself.
 */
#include "tests/host/channel/ChannelFixture.h"
#include "tests/support/FakeReply.h"
#include "tests/support/FakeVudiDevice.h"

#include <ostream>

namespace ChannelRefusalTestLocal {

using namespace std::chrono_literals;
using Delays = QList<std::chrono::milliseconds>;

// How Vudi refuses the channel's upgrade, and how it answers the refresh that may follow.
struct RefusalRow
{
    const char* name;
    int status;
    const char* code;
    std::optional<FakeReply> refresh;
    // Where the channel ends: online again, or in this state.
    std::optional<ChannelState> after;
    // Exact number of refresh requests, so a second refresh fails the row just as a missing one
    // does.
    int refreshes;
    int revoked;
};

void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

FakeReply newTokens()
{
    return FakeReply::json(
        200, QJsonObject{{QStringLiteral("access_token"), QStringLiteral("access-2")},
                         {QStringLiteral("refresh_token"), QStringLiteral("refresh-2")},
                         {QStringLiteral("expires_in"), 900}});
}

class ChannelRefusalTest : public ChannelFixture, public testing::WithParamInterface<RefusalRow>
{};

TEST_P(ChannelRefusalTest, ARefusedUpgradeIsReadAsVudisError)
{
    const RefusalRow& row = GetParam();
    endpoint->refuse(
        FakeReply::error(row.status, QStringLiteral("No."), QString::fromUtf8(row.code)));
    if (row.refresh) {
        const FakeReply refresh = *row.refresh;
        // The handler opens the endpoint before it returns its reply, so the upgrade that follows
        // the new tokens gets through. It does so for the refused refresh too: a channel that
        // wrongly tried again there would be let in and would not end as stopped.
        vudi.on("POST", u"/api/voda/device/refresh", [this, refresh](const FakeRequest&) {
            endpoint->acceptUpgrades();
            return refresh;
        });
    }
    makeChannel();
    channel->start();

    if (!row.after) {
        ASSERT_TRUE(endpoint->waitForClients(1));
        FakeSocketClient* peer = endpoint->lastClient();
        // access-2 exists only in the refresh reply, so this header shows that the second upgrade
        // waited for the new token.
        EXPECT_EQ(peer->request().header("authorization"), "Bearer access-2");
        peer->sendText(QStringLiteral(R"({"type":"hello.ack","v":1})"));
        ASSERT_TRUE(waitUntil([&] { return channel->state() == ChannelState::online(); }));
        EXPECT_TRUE(draws.isEmpty()) << "reconnected at once, without a back-off";
    } else {
        ASSERT_TRUE(waitUntil([&] { return channel->state() == *row.after; }));
        // A stopped channel leaves no timer behind. Moving the clock ten minutes on then confirms
        // that nothing wakes it: the state holds and Vudi has still seen a single upgrade.
        EXPECT_EQ(clock.pendingDelays(), Delays());
        clock.advance(10min);
        EXPECT_EQ(channel->state(), *row.after);
        EXPECT_EQ(vudi.requestsTo(u"/api/voda/connect").size(), 1);
    }
    const QList<FakeRequest> refreshes = vudi.requestsTo(u"/api/voda/device/refresh");
    ASSERT_EQ(refreshes.size(), row.refreshes);
    // The refresh must spend the token from the original sign-in. For the row without a refresh
    // the list is empty and the loop checks nothing; the size check above covers it.
    for (const FakeRequest& refresh : refreshes)
        EXPECT_EQ(refresh.json().value(QLatin1String("refresh_token")), QLatin1String("refresh-1"));
    EXPECT_EQ(revoked, row.revoked);
}

// The rows share status 401, so the outcome hangs on the error code and on the refresh reply. Only
// device_revoked skips the refresh and raises the revoked count; a refused refresh stops the
// channel but leaves that count at 0.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ChannelRefusalTest,
    testing::Values(
        RefusalRow{"tokenRefusedIsRefreshedOnce", 401, "invalid_device_token", newTokens(),
                   std::nullopt, 1, 0},
        RefusalRow{"tokenRefusedAndRefreshRefused", 401, "invalid_device_token",
                   FakeReply::error(401, QStringLiteral("Refresh token revoked."),
                                    QStringLiteral("invalid_grant")),
                   ChannelState::stopped(QStringLiteral("The sign-in expired. Sign in again.")), 1,
                   0},
        RefusalRow{
            "deviceRevoked", 401, "device_revoked", std::nullopt,
            ChannelState::stopped(QStringLiteral("This computer was signed out of Velquarin.")), 0,
            1}),
    [](const testing::TestParamInfo<RefusalRow>& info) { return info.param.name; });

// The endpoint keeps refusing, so the fresh token fails as well. The channel makes two upgrades
// with one refresh between them and then stops; without that limit it would go round refresh and
// upgrade for as long as Vudi refused.
TEST_F(ChannelFixture, AStillRefusedFreshTokenEndsTheSignIn)
{
    endpoint->refuse(
        FakeReply::error(401, QStringLiteral("No."), QStringLiteral("invalid_device_token")));
    vudi.on("POST", u"/api/voda/device/refresh", newTokens());
    makeChannel();
    channel->start();
    const ChannelState expired =
        ChannelState::stopped(QStringLiteral("The sign-in expired. Sign in again."));
    ASSERT_TRUE(waitUntil([&] { return channel->state() == expired; }));
    EXPECT_EQ(vudi.requestsTo(u"/api/voda/device/refresh").size(), 1);
    EXPECT_EQ(vudi.requestsTo(u"/api/voda/connect").size(), 2);
}

// A refusal that is not about the token costs no refresh. The channel goes offline with the
// server's own message and leaves one timer, the one-second back-off.
TEST_F(ChannelFixture, AnotherRefusalBacksOffWithVudisMessage)
{
    endpoint->refuse(FakeReply::error(503, QStringLiteral("Busy."), QStringLiteral("busy")));
    makeChannel();
    channel->start();
    ASSERT_TRUE(waitUntil([&] { return draws.size() == 1; }));
    EXPECT_EQ(channel->state(), ChannelState::offline(QStringLiteral("Busy.")));
    EXPECT_EQ(clock.pendingDelays(), Delays{1s});
    EXPECT_TRUE(vudi.requestsTo(u"/api/voda/device/refresh").isEmpty());
}

TEST_F(ChannelFixture, AHandshakeRefusedForItsTimeReadsVudisClockBeforeTheNextTry)
{
    FakeVudiDevice device(vudi);
    const std::chrono::seconds ahead = FakeVudiDevice::signatureWindow + 100s;
    // Vudi's clock follows the fixture's clock at a fixed distance, so the skew stays the same
    // when the test advances time. The distance is 100 seconds more than the signature window,
    // which puts the first handshake outside it.
    device.setClock([this, ahead] { return clock.wallTime().addSecs(ahead.count()); });
    makeChannel();
    channel->start();
    ASSERT_TRUE(waitUntil([&] { return draws.size() == 1; }));
    EXPECT_EQ(channel->state(),
              ChannelState::offline(QStringLiteral("The request's signature has expired.")));
    // After the refused handshake, a bare request that carries no credential.
    const QList<FakeRequest> asked = vudi.requestsTo(u"/api/voda/connect");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(device.clockRefusals().size(), 1);
    EXPECT_FALSE(asked[1].hasHeader("upgrade"));
    EXPECT_FALSE(asked[1].hasHeader("authorization"));
    EXPECT_FALSE(asked[1].hasHeader("x-velquarin-signature"));
    EXPECT_EQ(link->skew(), ahead);

    // One second is the back-off. The refusal count stays at 1 afterwards, so the second handshake
    // was signed with the corrected time.
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return channel->state() == ChannelState::online(); }));
    EXPECT_EQ(device.clockRefusals().size(), 1);
}

class ChannelOverTls : public ChannelFixture
{
protected:
    ChannelOverTls() : ChannelFixture(Transport::tls) {}
};

// Same outcome as the deviceRevoked row, reached through an encrypted connection.
TEST_F(ChannelOverTls, ARefusalIsReadOverTlsToo)
{
    endpoint->refuse(
        FakeReply::error(401, QStringLiteral("Revoked."), QStringLiteral("device_revoked")));
    makeChannel();
    channel->start();
    const ChannelState signedOut =
        ChannelState::stopped(QStringLiteral("This computer was signed out of Velquarin."));
    ASSERT_TRUE(waitUntil([&] { return channel->state() == signedOut; }));
    EXPECT_EQ(revoked, 1);
}

} // namespace ChannelRefusalTestLocal
