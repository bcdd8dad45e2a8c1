/*
 * Follows a prompt whose outcome is uncertain through its resends: when they fire, what they send,
 * and what stops them. Most tests begin with uncertainDelivery(), then move the virtual clock or
 * call resend() and count the prompts that reached the server.
 */
#include "tests/app/delivery/DeliveryFixture.h"

namespace {

class DeliveryRetryTest : public DeliveryFixture
{
protected:
    // The n-th prompt reached the server and its send has ended.
    bool posted(int n)
    {
        // The request is awaited first, because before the resend has started the chat is not
        // among the running sends and settled() would pass too early.
        return waitUntil([&] { return prompts().size() == n; }) && settled();
    }

    // Leaves the draft unresolved, its key in the outbox and a 2000ms resend pending.
    void uncertainDelivery()
    {
        workspace->openChat().select(QStringLiteral("c1"));
        type(QStringLiteral("c1"), QStringLiteral("Hello"));
        answerPrompts(FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), false}}));
        sendNow();
    }
};

// One first send, three timed resends and one by hand make five requests, all with the same body
// and key.
TEST_F(DeliveryRetryTest, ResendsTheSameBytesAfterTwoFourAndEightSecondsThenOnReconnection)
{
    attachAll(QStringLiteral("c1"), {photo()});
    uncertainDelivery();
    const QString key = keyOf();
    ASSERT_EQ(prompts().size(), 1);

    const QList<std::chrono::milliseconds> waits{2000ms, 4000ms, 8000ms};
    for (qsizetype attempt = 0; attempt < waits.size(); ++attempt) {
        ASSERT_EQ(clock.pendingDelays(), QList<std::chrono::milliseconds>{waits.at(attempt)});
        // Stops 1ms short to show that nothing leaves early. In the first round the count is still
        // 1 at 1999ms and becomes 2 at 2000ms.
        advance(waits.at(attempt) - 1ms);
        EXPECT_EQ(prompts().size(), attempt + 1);
        advance(1ms);
        ASSERT_TRUE(posted(int(attempt) + 2));
    }
    // Timed resends are used up; the body waits for the live feed to come back.
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    EXPECT_EQ(workspace->delivery().outbox().pending().value(QStringLiteral("c1")), key);

    awaitTask(workspace->delivery().resend());
    const QList<FakeRequest> sent = prompts();
    ASSERT_EQ(sent.size(), 5);
    for (const FakeRequest& request : sent) {
        EXPECT_EQ(request.body, sent.first().body);
        EXPECT_EQ(request.json().value(QStringLiteral("clientId")), key);
    }
    EXPECT_EQ(draft().unresolved, key);
    EXPECT_EQ(workspace->openChat().status(), lostStatus());
    EXPECT_FALSE(workspace->alerts().error().has_value());
}

TEST_F(DeliveryRetryTest, AResendIsAcceptedLikeTheFirstAttempt)
{
    uncertainDelivery();
    answerPrompts(FakeReply::json(200, okAnswer()));
    advance(2000ms);
    ASSERT_TRUE(posted(2));

    EXPECT_TRUE(workspace->delivery().outbox().pending().isEmpty());
    EXPECT_FALSE(workspace->drafts().entries().contains(QStringLiteral("c1")));
    EXPECT_EQ(workspace->drafts().composerEpoch().value(QStringLiteral("c1")), 1);
    EXPECT_EQ(workspace->openChat().status(), QString());
}

// A timer that fires while disconnected is spent: it posts nothing and sets no new one. The outbox
// entry remains, so resend() can still pick the prompt up.
TEST_F(DeliveryRetryTest, ATimedResendWaitsWhileTheLiveFeedIsDown)
{
    uncertainDelivery();
    PartWrites::setConnected(*workspace, false);
    advance(2000ms);
    QCoreApplication::processEvents();

    EXPECT_EQ(prompts().size(), 1);
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    EXPECT_EQ(workspace->delivery().outbox().pending().value(QStringLiteral("c1")), keyOf());

    // What the live feed does once it is connected again.
    PartWrites::setConnected(*workspace, true);
    awaitTask(workspace->delivery().resend());
    ASSERT_EQ(prompts().size(), 2);
    EXPECT_EQ(prompts().last().body, prompts().first().body);
}

// Editing gives the draft a new key, so the held one no longer matches and neither the timer nor
// resend() may post the old text. The next ordinary send carries the new key and text.
TEST_F(DeliveryRetryTest, EditingTheDraftAbandonsTheHeldDelivery)
{
    uncertainDelivery();
    const QString held = keyOf();
    workspace->drafts().typeMessage(QStringLiteral("Hello again"), listed(), 0);
    ASSERT_NE(keyOf(), held);

    advance(2000ms);
    awaitTask(workspace->delivery().resend());
    EXPECT_EQ(prompts().size(), 1);

    const QString edited = keyOf();
    answerPrompts(FakeReply::json(200, okAnswer()));
    sendNow();
    ASSERT_EQ(prompts().size(), 2);
    const QJsonObject body = prompts().last().json();
    EXPECT_EQ(body.value(QStringLiteral("clientId")), edited);
    EXPECT_EQ(body.value(QStringLiteral("text")), QStringLiteral("Hello again"));
}

// A 503 would normally hold the prompt and show the lost status. With the chat removed there is
// nothing to resend, so the server's message goes to the alert instead.
TEST_F(DeliveryRetryTest, AChatRemovedWhileSendingIsNotRetried)
{
    type(QStringLiteral("c1"), QStringLiteral("Hello"));
    answerPrompts(FakeReply::error(503, QStringLiteral("Busy."), QStringLiteral("busy")).held());
    const auto done = startSend();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    workspace->remove(QStringLiteral("c1"));
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return *done; }));

    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    EXPECT_EQ(workspace->alerts().error(), QStringLiteral("Busy."));
    EXPECT_TRUE(workspace->delivery().sending().isEmpty());
}

// The sleep itself must be gone after retire(), not merely ignored when it ends; moving past its
// time confirms that no prompt follows.
TEST_F(DeliveryRetryTest, RetiringCancelsThePendingResend)
{
    uncertainDelivery();
    workspace->retire();
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    advance(2000ms);
    EXPECT_EQ(prompts().size(), 1);
}

} // namespace
