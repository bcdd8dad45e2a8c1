/*
 * Sends requests through the API client and compares what it logged: a line per request with the
 * method, path, status or error name, and time. A local fake server answers over TLS, and
 * logMatches gets the expected lines as patterns, along with strings that must not appear.
 * CapturedLog is created before a test's first request so that its line is caught. The last test
 * sends nothing and checks which log levels are on by default.
 */
#include "client/Logging.h"
#include "client/api/SignInRequests.h"
#include "client/api/TransportError.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeVudi.h"

#include <QTcpServer>
#include <gmock/gmock.h>

namespace {

// What the requests below carry and must never reach the log.
const QString password = QStringLiteral("pw-Tr0ub4dor-77");
const QString cookie = QStringLiteral("cookie-9f8e7d6c5b");
// The space and the apostrophe make the percent-encoded form differ from the plain one, so the
// first test has to forbid both.
const QString fileName = QStringLiteral("ada's diary.txt");
const QString keyName = QStringLiteral("key-name-in-body");
const QString issuedKey = QStringLiteral("vqk_issued-key-in-answer");

class ApiLogTest : public testing::Test
{
protected:
    std::unique_ptr<VudiAPI> client(const QString& origin, const QString& session)
    {
        SessionConfiguration configuration;
        configuration.tls = server.clientTls();
        return std::make_unique<VudiAPI>(Origin(origin), session, configuration);
    }

    FakeVudi server;
};

TEST_F(ApiLogTest, SignInAndRequestsLogMethodPathStatusAndTimeButNoSecret)
{
    const QJsonObject user{
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("u-1")}}}};
    // The sign-in answer's cookie must be the bare value, without the name vc_session or the Path
    // attribute.
    server.on("POST", u"/api/auth/login",
              FakeReply::json(200, user).withHeader("Set-Cookie",
                                                    "vc_session=" + cookie.toUtf8() + "; Path=/"));
    server.on("GET", u"/api/chats/c1/files", FakeReply::json(200, QJsonObject()));
    server.on("POST", u"/api/keys",
              FakeReply::json(201, QJsonObject{{QStringLiteral("secret"), issuedKey}}));
    server.on("DELETE", u"/api/keys/k1",
              FakeReply::error(403, QStringLiteral("Not yours."), QStringLiteral("forbidden")));

    const CapturedLog log;
    // The client is a temporary that lives until the end of this statement, and awaitTask finishes
    // within it.
    const SignInAnswer answer = awaitTask(login(*client(server.originText(), QString()),
                                                QStringLiteral("ada@example.com"), password));
    ASSERT_EQ(answer.cookie, cookie);
    const auto api = client(server.originText(), answer.cookie);
    awaitTask(api->call(
        QStringLiteral("/api/chats/c1/files"), QStringLiteral("GET"), std::nullopt,
        {{QStringLiteral("path"), fileName}, {QStringLiteral("depth"), QStringLiteral("1")}}));
    awaitTask(api->call(QStringLiteral("/api/keys"), QStringLiteral("POST"),
                        QJsonObject{{QStringLiteral("name"), keyName}}));
    // The 403 reaches the caller as an exception, yet the request must still leave a line with its
    // status.
    EXPECT_THROW(awaitTask(api->call(QStringLiteral("/api/keys/k1"), QStringLiteral("DELETE"))),
                 VudiError);

    // The second pattern expects depth before path, although the call lists path first.
    EXPECT_TRUE(logMatches(
        log,
        {
            QStringLiteral(R"(velquarin\.api: POST /api/auth/login 200 \d+ ms)"),
            // The query's names, never its values.
            QStringLiteral(R"(velquarin\.api: GET /api/chats/c1/files\?depth=…&path=… 200 \d+ ms)"),
            QStringLiteral(R"(velquarin\.api: POST /api/keys 201 \d+ ms)"),
            QStringLiteral(R"(velquarin\.api: DELETE /api/keys/k1 403 \d+ ms)"),
        },
        {password, cookie, QStringLiteral("vc_session"), fileName,
         QString::fromLatin1(QUrl::toPercentEncoding(fileName)), keyName, issuedKey}));
}

TEST_F(ApiLogTest, ARequestWithoutAnAnswerLogsTheErrorsNameNotItsText)
{
    // Listening and closing again yields a port on which nothing answers, so the connection is
    // refused. The port must be read before close(), after which serverPort() returns 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    const CapturedLog log;
    EXPECT_THROW(awaitTask(client(origin, cookie)
                               ->call(QStringLiteral("/api/chats"), QStringLiteral("GET"),
                                      std::nullopt, {{QStringLiteral("path"), fileName}})),
                 TransportError);

    // Not Qt's text of the error, which for some errors quotes the whole address.
    EXPECT_TRUE(logMatches(
        log,
        {QStringLiteral(
            R"(velquarin\.api: GET /api/chats\?path=… failed \(ConnectionRefusedError\) \d+ ms)")},
        {QStringLiteral("127.0.0.1"), cookie, QStringLiteral("diary")}));
}

TEST(ClientLogDefaultsTest, EveryAreaShowsWarningsButNotDebugOrInfo)
{
    // The variable sets category levels from outside, so the defaults cannot be observed while it
    // is present.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        GTEST_SKIP() << "QT_LOGGING_RULES changes the defaults";
    for (const QLoggingCategory* category : {&lcApi(), &lcTasks()}) {
        SCOPED_TRACE(category->categoryName());
        EXPECT_TRUE(category->isWarningEnabled());
        EXPECT_FALSE(category->isInfoEnabled());
        EXPECT_FALSE(category->isDebugEnabled());
    }
}

} // namespace
