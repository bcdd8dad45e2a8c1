/*
 * Follows one connection from token refresh through loss to stop, and checks the log lines it
 * leaves as well as the secrets that must not appear in them.
 */
#include "tests/host/channel/ChannelFixture.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeReply.h"

namespace {

using namespace std::chrono_literals;

const QString refreshPath = QStringLiteral("/api/voda/device/refresh");

using ChannelLogTest = ChannelFixture;

TEST_F(ChannelLogTest, RefreshOnlineAndLossAreLoggedWithoutTokensOrSignatures)
{
    // The new tokens have distinctive values so that a search of the log can tell them from the
    // old ones.
    vudi.on(
        "POST", refreshPath,
        FakeReply::json(
            200, QJsonObject{{QStringLiteral("access_token"), QStringLiteral("access-fresh-77")},
                             {QStringLiteral("refresh_token"), QStringLiteral("refresh-fresh-88")},
                             {QStringLiteral("expires_in"), 900}}));
    // Capturing starts before the channel does; otherwise the "connecting" line would be missed.
    const CapturedLog log;
    // With under three minutes left, the handshake refreshes the token first.
    makeChannel(signedIn(100s));
    FakeSocketClient* peer = goOnline({QStringLiteral("replication")});
    ASSERT_NE(peer, nullptr);
    peer->close(quint16(Wire::Close::replaced), QStringLiteral("bye"));
    // Stopping must wait until the loss has been handled. Stopped earlier, the channel would not
    // log the close code or the planned reconnect.
    ASSERT_TRUE(waitUntil([&] { return channel->state() != ChannelState::online(); }));
    channel->stop(QStringLiteral("Stopped"));

    // Exactly one refresh, so the signature and nonce read next belong to the request that was
    // logged.
    ASSERT_EQ(vudi.requestsTo(refreshPath).size(), 1);
    const FakeRequest refresh = vudi.requestsTo(refreshPath).first();
    const FakeRequest handshake = vudi.requestsTo(u"/api/voda/connect").first();
    // The first list holds regular expressions for the expected lines, hence the escaped dots and
    // the open duration; the second holds texts that must be absent.
    EXPECT_TRUE(logMatches(
        log,
        {
            QStringLiteral(R"(velquarin\.host\.channel: connecting, attempt 1)"),
            QStringLiteral(R"(velquarin\.host\.link: POST /api/voda/device/refresh 200 \d+ ms)"),
            QStringLiteral(R"(velquarin\.host\.channel: online; agreed: replication)"),
            QStringLiteral(R"(velquarin\.host\.channel: closed with code 4002)"),
            QStringLiteral(
                R"(velquarin\.host\.channel: offline: Disconnected \(4002\)\. - reconnecting in 60000 ms)"),
            QStringLiteral(R"(velquarin\.host\.channel: stopped: Stopped)"),
        },
        {
            QStringLiteral("access-1"),
            QStringLiteral("refresh-1"),
            QStringLiteral("access-fresh-77"),
            QStringLiteral("refresh-fresh-88"),
            QStringLiteral("Bearer"),
            QString::fromLatin1(refresh.header("x-velquarin-signature")),
            QString::fromLatin1(refresh.header("x-velquarin-nonce")),
            QString::fromLatin1(handshake.header("x-velquarin-signature")),
        }));
}

} // namespace
