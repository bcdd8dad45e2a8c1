/*
 * Drives the account recovery view against a fake server and checks both the requests it sends and
 * the state it shows. `submit(false)` asks for a reset link by email, and `submit(true)` sets a
 * new password with the token from a pasted link. A test registers its replies first, fills the
 * fields, awaits the task and then reads the view and the recorded requests. Tests that look at a
 * running request hold the reply back and release it later.
 */
#include "app/account/RecoveryView.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"

#include <gmock/gmock.h>

namespace {

const QString forgotPath = QStringLiteral("/api/auth/forgot-password");
const QString resetPath = QStringLiteral("/api/auth/reset-password");
// Ten characters as a person counts them, each two UTF-16 units long.
const QString tenCharacters = QStringLiteral("🔑🔑🔑🔑🔑🔑🔑🔑🔑🔑");

// GoogleTest builds a new fixture for each test, so the list of recorded requests starts empty
// every time.
class RecoveryViewTest : public testing::Test
{
protected:
    // Points the view at the fake server and gives it the TLS settings that server supplies for
    // its clients.
    std::unique_ptr<RecoveryView> sheet(const QString& email = {})
    {
        SessionConfiguration network;
        network.tls = server.clientTls();
        return std::make_unique<RecoveryView>(server.originText(), email, network);
    }

    // The token sits in the fragment, after `#`. Passing an empty string gives a link that has the
    // right address but no token.
    QString resetLink(const QString& token = QStringLiteral("tok-123")) const
    {
        return server.originText() + QStringLiteral("/reset-password#") + token;
    }

    FakeVudi server;
};

TEST_F(RecoveryViewTest, RequestsALinkForTheTrimmedEmail)
{
    const struct
    {
        // What goes into the email field, and below it in `sent` what must arrive in the JSON
        // body.
        const char* typed;
        QJsonObject answer;
        const char* sent;
        // The expected message: the server's own text if the answer has one, otherwise the view's
        // default.
        const char* status;
    } cases[] = {
        {"  ada@example.com\n", {}, "ada@example.com", "Check your email."},
        {"ada@example.com",
         {{QStringLiteral("message"),
           QStringLiteral("If that account exists, a link is on its way.")}},
         "ada@example.com",
         "If that account exists, a link is on its way."},
        {"   ", {}, "", "Check your email."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        // Registered anew for each row, since the answer differs; requests pile up across rows,
        // hence `last()` below.
        server.on("POST", forgotPath, FakeReply::json(200, row.answer));
        auto recovery = sheet(QString::fromUtf8(row.typed));
        // Holds for the blank row too: three spaces enable the button, and the trimmed email is
        // sent as an empty string.
        ASSERT_TRUE(recovery->canRequestLink());

        awaitTask(recovery->submit(false));

        const FakeRequest sent = server.requests().last();
        EXPECT_EQ(sent.path, forgotPath);
        EXPECT_EQ(sent.json(),
                  (QJsonObject{{QStringLiteral("email"), QString::fromUtf8(row.sent)}}));
        EXPECT_FALSE(sent.hasHeader("cookie"));
        EXPECT_EQ(recovery->message(), QString::fromUtf8(row.status));
        EXPECT_FALSE(recovery->busy());
        EXPECT_FALSE(recovery->finished());
    }
}

TEST_F(RecoveryViewTest, ResetsThePasswordWithTheLinksToken)
{
    server.on("POST", resetPath, FakeReply::json(200, QJsonObject{}));
    auto recovery = sheet();
    // The leading spaces must not spoil the parsing: the token still arrives as `tok-123`.
    recovery->setLink(QStringLiteral("  ") + resetLink());
    recovery->setPassword(tenCharacters);
    ASSERT_TRUE(recovery->canReset());

    awaitTask(recovery->submit(true));

    const QList<FakeRequest> resets = server.requestsTo(resetPath);
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(resets.first().json(),
              (QJsonObject{{QStringLiteral("token"), QStringLiteral("tok-123")},
                           {QStringLiteral("password"), tenCharacters}}));
    EXPECT_TRUE(recovery->finished());
    // The empty JSON answer carries no message, so a reset shows the same default text as a link
    // request.
    EXPECT_EQ(recovery->message(), QStringLiteral("Check your email."));
    // Success clears the link and the password, unlike the failures tested further down.
    EXPECT_TRUE(recovery->link().isEmpty());
    EXPECT_TRUE(recovery->password().isEmpty());
    EXPECT_FALSE(recovery->busy());
}

TEST_F(RecoveryViewTest, ButtonsNeedAnEmailOrALinkAndTenCharacters)
{
    auto recovery = sheet();
    EXPECT_FALSE(recovery->canRequestLink());
    // A single space is enough, because the check looks at the untrimmed text.
    recovery->setEmail(QStringLiteral(" "));
    EXPECT_TRUE(recovery->canRequestLink());

    recovery->setPassword(tenCharacters);
    EXPECT_FALSE(recovery->canReset());
    recovery->setLink(resetLink());
    EXPECT_TRUE(recovery->canReset());
    // Removes two UTF-16 units, which is one whole character: 20 units become 18, ten characters
    // become nine. A check that counted units would still accept 18, so this tells the two counts
    // apart.
    recovery->setPassword(tenCharacters.chopped(2));
    EXPECT_FALSE(recovery->canReset());

    // A disabled button sends nothing.
    awaitTask(recovery->submit(true));
    recovery->setEmail(QString());
    awaitTask(recovery->submit(false));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(recovery->message().isEmpty());
}

TEST_F(RecoveryViewTest, ALinkNotFromThisServerSendsNothing)
{
    // In order: another host, an empty token, a token in the query instead of the fragment, and a
    // bare token without an address.
    const QString links[] = {
        QStringLiteral("https://elsewhere.example/reset-password#tok-123"),
        resetLink(QString()),
        server.originText() + QStringLiteral("/reset-password?token=tok-123"),
        QStringLiteral("tok-123"),
    };
    for (const QString& link : links) {
        SCOPED_TRACE(link.toStdString());
        auto recovery = sheet();
        recovery->setLink(link);
        recovery->setPassword(tenCharacters);

        awaitTask(recovery->submit(true));

        EXPECT_EQ(recovery->message(),
                  QStringLiteral("Paste the complete reset link from this server."));
        // The fields keep what was entered, so the link can be corrected without typing the
        // password again.
        EXPECT_EQ(recovery->link(), link);
        EXPECT_EQ(recovery->password(), tenCharacters);
        EXPECT_FALSE(recovery->finished());
        EXPECT_FALSE(recovery->busy());
    }
    // Checked after the loop, so it covers all four links.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RecoveryViewTest, FailuresBecomeTheStatusLineAndKeepTheFields)
{
    server.on("POST", resetPath,
              FakeReply::error(400, QStringLiteral("This reset link has expired."),
                               QStringLiteral("reset_expired")));
    auto recovery = sheet();
    recovery->setLink(resetLink());
    recovery->setPassword(tenCharacters);
    awaitTask(recovery->submit(true));
    EXPECT_EQ(recovery->message(), QStringLiteral("This reset link has expired."));
    EXPECT_EQ(recovery->link(), resetLink());
    EXPECT_EQ(recovery->password(), tenCharacters);
    EXPECT_FALSE(recovery->finished());
    EXPECT_FALSE(recovery->busy());

    // Built without the fixture's `sheet`, as it needs a plain `http` address. The email is filled
    // in so that `submit(false)` is not turned away for an empty field and gets as far as the
    // address.
    RecoveryView badAddress(QStringLiteral("http://vudi.example.com"),
                            QStringLiteral("ada@example.com"));
    awaitTask(badAddress.submit(false));
    EXPECT_EQ(badAddress.message(),
              QStringLiteral("Enter the HTTPS address of your Velquarin server without a path."));
    EXPECT_FALSE(badAddress.busy());
}

TEST_F(RecoveryViewTest, TheStatusLineStaysUpUntilTheNextOutcomeReplacesIt)
{
    const QString refused = QStringLiteral("Try again in a minute.");
    const QString sent = QStringLiteral("A link is on its way.");
    server.on("POST", forgotPath, FakeReply::error(400, refused, QStringLiteral("rate_limited")));
    auto recovery = sheet(QStringLiteral("ada@example.com"));
    awaitTask(recovery->submit(false));
    EXPECT_EQ(recovery->problem(), refused);

    server.on("POST", forgotPath,
              FakeReply::json(200, QJsonObject{{QStringLiteral("message"), sent}}).held());
    QCoro::Task<void> request = recovery->submit(false);
    // Counts from the start of the test: the refused request is the first, the held one the
    // second. Only once it has arrived is the old message checked, while the reply is still
    // outstanding.
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(recovery->message(), refused);
    server.releaseAll();
    awaitTask(std::move(request));
    EXPECT_EQ(recovery->message(), sent);
    // A success empties `problem()`, while `message()` carries the new text.
    EXPECT_FALSE(recovery->problem());

    server.on("POST", forgotPath, FakeReply::error(400, refused, QStringLiteral("rate_limited")));
    awaitTask(recovery->submit(false));
    EXPECT_EQ(recovery->message(), refused);
}

TEST_F(RecoveryViewTest, IgnoresInputWhileARequestRuns)
{
    server.on("POST", forgotPath, FakeReply::json(200, QJsonObject{}).held());
    auto recovery = sheet(QStringLiteral("ada@example.com"));
    int busy = 0;
    QObject::connect(recovery.get(), &RecoveryView::busyChanged, [&] { ++busy; });

    QCoro::Task<void> request = recovery->submit(false);
    // Already true when `submit` returns, before the task is awaited, so the edits below fall
    // within the running request.
    ASSERT_TRUE(recovery->busy());
    recovery->setEmail(QStringLiteral("eve@example.com"));
    recovery->setLink(resetLink());
    recovery->setPassword(tenCharacters);
    EXPECT_FALSE(recovery->canRequestLink());
    // Finishes although the first reply is still held, so a second submit returns without waiting
    // for the first.
    awaitTask(recovery->submit(false));
    ASSERT_TRUE(server.waitForRequests(1));
    server.releaseAll();
    awaitTask(std::move(request));

    EXPECT_EQ(recovery->email(), QStringLiteral("ada@example.com"));
    EXPECT_TRUE(recovery->link().isEmpty());
    EXPECT_TRUE(recovery->password().isEmpty());
    EXPECT_EQ(server.requestsTo(forgotPath).size(), 1);
    // One change to busy and one back; the ignored submit adds none.
    EXPECT_EQ(busy, 2);
}

TEST_F(RecoveryViewTest, ClosingTheSheetEndsItsRequest)
{
    server.on("POST", forgotPath, FakeReply::json(200, QJsonObject{}).held());
    auto recovery = sheet(QStringLiteral("ada@example.com"));
    QCoro::Task<void> request = recovery->submit(false);
    ASSERT_TRUE(server.waitForRequests(1));

    // Destroys the view while its task is suspended on the held reply. The task is awaited before
    // `releaseAll`, so it has to end because the view is gone and not because an answer came.
    recovery.reset();
    awaitTask(std::move(request));
    server.releaseAll();
}

} // namespace
