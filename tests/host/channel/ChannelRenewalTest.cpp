/*
 * Checks when an online channel renews its access token and that it does so without dropping the
 * connection. Each test signs in with a token of known remaining life, goes online, and moves the
 * fake clock to the moment the renewal is due. The channel then posts to the refresh path and
 * sends the new token to the peer in an auth.renew frame. The reply for a refresh has to be set
 * before the clock reaches it.
 */
#include "tests/host/channel/ChannelFixture.h"
#include "tests/support/FakeReply.h"

#include <ostream>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ChannelRenewalTestLocal {

namespace {

using namespace std::chrono_literals;

const QString refreshPath = QStringLiteral("/api/voda/device/refresh");

// With the default of 900 seconds the next renewal is due after 900 - 120 = 780 seconds.
FakeReply issued(const char* access, int expiresIn = 900)
{
    return FakeReply::json(
        200, QJsonObject{{QStringLiteral("access_token"), QString::fromUtf8(access)},
                         {QStringLiteral("refresh_token"), QStringLiteral("refresh-next")},
                         {QStringLiteral("expires_in"), expiresIn}});
}

QJsonObject renewal(const char* token)
{
    return {{QStringLiteral("type"), QStringLiteral("auth.renew")},
            {QStringLiteral("accessToken"), QString::fromUtf8(token)},
            {QStringLiteral("v"), 1}};
}

struct RenewalRow
{
    const char* name;
    // The token the host holds once online, and what it has left then.
    std::chrono::seconds left;
    // The remaining life less two minutes: 600 - 120 = 480 and 240 - 120 = 120.
    std::chrono::seconds firesAfter;
};

void PrintTo(const RenewalRow& row, std::ostream* out)
{
    *out << row.name;
}

class ChannelRenewalTest : public ChannelFixture, public testing::WithParamInterface<RenewalRow>
{};

TEST_P(ChannelRenewalTest, RenewsTwoMinutesBeforeExpiryButNoSoonerThanFiveSeconds)
{
    const RenewalRow& row = GetParam();
    vudi.on("POST", refreshPath, issued("access-2"));
    makeChannel(signedIn(row.left));
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);
    // Exactly two timers may be pending, the ping and the renewal, in either order.
    EXPECT_THAT(clock.pendingDelays(),
                testing::UnorderedElementsAre(std::chrono::milliseconds(Channel::pingInterval),
                                              std::chrono::milliseconds(row.firesAfter)));

    // Stopping one second short proves the renewal is not early; the next single second must set
    // it off.
    ASSERT_TRUE(passOnline(peer, row.firesAfter - 1s));
    EXPECT_TRUE(vudi.requestsTo(refreshPath).isEmpty());
    ASSERT_TRUE(passOnline(peer, 1s));
    // The upgrade is the first request Vudi saw and the refresh the second.
    ASSERT_TRUE(vudi.waitForRequests(2));
    EXPECT_EQ(vudi.requestsTo(refreshPath).size(), 1);

    // The renewal goes out on the open connection, and the next one follows the new expiry.
    const QJsonObject renewed = nextFrame(peer, 1);
    EXPECT_EQ(renewed, renewal("access-2"));
    EXPECT_EQ(channel->state(), ChannelState::online());
    EXPECT_TRUE(clock.pendingDelays().contains(780s));
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ChannelRenewalTest,
    testing::Values(RenewalRow{"tenMinutesLeft", 600s, 480s},
                    // Sooner than two minutes before expiry is still five seconds away.
                    RenewalRow{"fourMinutesLeft", 240s, 120s}),
    [](const testing::TestParamInfo<RenewalRow>& info) { return info.param.name; });

// A minute is less than the two-minute lead: 60 - 120 is negative, so the five-second floor
// applies. The floor keeps a short-lived token from being renewed over and over with no pause.
TEST_F(ChannelFixture, ATokenWithAMinuteLeftIsRenewedAfterFiveSeconds)
{
    // The handshake refreshes the short token, and Vudi issues one that lasts a minute.
    vudi.on("POST", refreshPath, issued("access-2", 60));
    makeChannel(signedIn(100s));
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->request().header("authorization"), "Bearer access-2");
    EXPECT_TRUE(clock.pendingDelays().contains(5s));

    // Replaces the earlier reply before the timer fires, so access-3 can only come from the second
    // refresh.
    vudi.on("POST", refreshPath, issued("access-3"));
    clock.advance(5s);
    ASSERT_TRUE(peer->waitForTexts(2));
    EXPECT_EQ(nextFrame(peer, 1), renewal("access-3"));
}

TEST_F(ChannelFixture, AFailedRenewalIsRetriedAfterFifteenSecondsAndKeepsTheConnection)
{
    vudi.on("POST", refreshPath,
            FakeReply::error(500, QStringLiteral("Try later."), QStringLiteral("server_error")));
    makeChannel(signedIn(10min));
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(passOnline(peer, 480s));
    // The refresh reply arrives asynchronously, and the 15-second timer appears once the failure
    // has been handled. The checks below rely on that having happened.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().contains(15s); }));
    EXPECT_EQ(vudi.requestsTo(refreshPath).size(), 1);
    EXPECT_EQ(channel->state(), ChannelState::online());
    // The old token is kept after the failure, since it still has two minutes to run.
    EXPECT_EQ(link->state().accessToken, QStringLiteral("access-1"));

    vudi.on("POST", refreshPath, issued("access-2"));
    ASSERT_TRUE(passOnline(peer, 15s));
    ASSERT_TRUE(peer->waitForTexts(2));
    // Two in total: the failed attempt and the one that succeeded.
    EXPECT_EQ(vudi.requestsTo(refreshPath).size(), 2);
    EXPECT_EQ(nextFrame(peer, 1), renewal("access-2"));
}

} // namespace

} // namespace ChannelRenewalTestLocal
