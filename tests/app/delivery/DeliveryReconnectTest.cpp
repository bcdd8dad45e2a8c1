/*
 * Checks that a prompt with an uncertain outcome is sent again when the live feed connects,
 * without the test calling resend() itself. The first send gets a 502, the timed resend is skipped
 * while disconnected, and following the feed then delivers the same bytes.
 */
#include "tests/app/livefeed/LiveFeedFixture.h"

#include "tests/support/AwaitTask.h"

namespace {

class DeliveryReconnectTest : public LiveFeedFixture
{};

TEST_F(DeliveryReconnectTest, TheLiveFeedResendsAnUncertainPromptWhenItConnects)
{
    PartWrites::setChats(*workspace, {chatRecord(QStringLiteral("c1"))});
    type(QStringLiteral("c1"), QStringLiteral("Hello"));
    const QString key = workspace->drafts().entries().value(QStringLiteral("c1")).key;
    vudi.on("POST", "/api/chats/c1/prompt",
            FakeReply::error(502, QStringLiteral("Gateway."), QStringLiteral("gateway")));
    awaitTask(workspace->delivery().send(chatRecord(QStringLiteral("c1"))));
    // Down: the timed resend finds the live feed disconnected.
    clock.advance(2s);
    QCoreApplication::processEvents();
    ASSERT_EQ(vudi.requestsTo("/api/chats/c1/prompt").size(), 1);

    // Replaced before the feed connects, since the resend follows the connection and would
    // otherwise meet the 502 again.
    vudi.on("POST", "/api/chats/c1/prompt",
            FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true}}));
    const auto run = follow(std::nullopt);
    ASSERT_NE(connection(1), nullptr);
    // An empty outbox is the sign that the resend was accepted.
    ASSERT_TRUE(waitUntil([&] { return workspace->delivery().outbox().pending().isEmpty(); }));

    const QList<FakeRequest> prompts = vudi.requestsTo("/api/chats/c1/prompt");
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts.last().body, prompts.first().body);
    EXPECT_EQ(prompts.last().json().value(QStringLiteral("clientId")), key);
    EXPECT_FALSE(workspace->drafts().entries().contains(QStringLiteral("c1")));
    // The feed keeps running until cancelled, so the test ends it and waits.
    run->cancellation.cancel();
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
}

} // namespace
