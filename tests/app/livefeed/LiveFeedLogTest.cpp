/*
 * Signs in and follows the live feed against a fake server while the log is captured, then
 * compares the log with the expected lines and with strings that must not appear in it. The feed
 * runs in a detached coroutine, and the test drives it in steps: connect, server close, reconnect
 * notice, cancel, end. A separate test checks the default levels of the live feed's log category.
 */
#include "app/workspace/Logging.h"
#include "app/workspace/Workspace.h"
#include "client/async/TaskSlot.h"
#include "tests/app/AccountFixture.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/WaitUntil.h"

namespace {

using LiveFeedLogTest = AccountFixture;

// The flag is shared because this coroutine runs detached and may set it after the test body has
// returned.
QCoro::Task<void> followUntilCancelled(Workspace* workspace, Cancellation cancellation,
                                       std::shared_ptr<bool> ended)
{
    co_await workspace->openChat().follow(std::nullopt, std::nullopt, std::move(cancellation));
    *ended = true;
}

TEST_F(LiveFeedLogTest, SignInAndTheFeedAreLoggedWithoutThePasswordOrCookie)
{
    FakeSocketEndpoint* feed = server.websocket(u"/api/ws");
    server.on("GET", u"/api/auth/me", FakeReply::json(200, userAnswer()));
    const CapturedLog log;
    Account account(services());
    signIn(account);
    Workspace* workspace = account.workspace();

    const Cancellation cancellation;
    const auto ended = std::make_shared<bool>(false);
    runDetached(followUntilCancelled(workspace, cancellation, ended), QStringLiteral("the feed"));
    ASSERT_TRUE(feed->waitForClients(1));
    ASSERT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));
    feed->lastClient()->close(4000, QStringLiteral("bye"));
    ASSERT_TRUE(waitUntil([&] { return log.text().contains(QStringLiteral("reconnecting")); }));
    cancellation.cancel();
    // The coroutine works through a raw pointer to the account's workspace, so it has to end
    // before account goes out of scope.
    ASSERT_TRUE(waitUntil([&] { return *ended; }));

    EXPECT_TRUE(logMatches(
        log,
        {
            QStringLiteral(R"(velquarin\.api: POST /api/auth/login 200 \d+ ms)"),
            QStringLiteral(R"(velquarin\.app\.livefeed: connected)"),
            QStringLiteral(R"(velquarin\.app\.livefeed: connection ended with close code 4000.*)"),
            QStringLiteral(R"(velquarin\.api: GET /api/auth/me 200 \d+ ms)"),
            QStringLiteral(R"(velquarin\.app\.livefeed: reconnecting in 1 s)"),
        },
        {password(), cookie(), QStringLiteral("vc_session")}));
}

TEST(AppLogDefaultsTest, EveryAreaShowsWarningsButNotDebugOrInfo)
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        GTEST_SKIP() << "QT_LOGGING_RULES changes the defaults";
    EXPECT_TRUE(lcLiveFeed().isWarningEnabled());
    EXPECT_FALSE(lcLiveFeed().isInfoEnabled());
    EXPECT_FALSE(lcLiveFeed().isDebugEnabled());
}

} // namespace
