/*
 * Exercises the API client end to end against a local fake TLS server. The tests cover what goes
 * out (cookie, body, encoded query), how answers become records or errors, and how requests end
 * when they are cancelled, closed, timed out or cut off. A test registers its replies first, makes
 * calls through a client of its own, and then reads the server's log. That log also proves the
 * negatives, such as a redirect not followed or a refused path not sent.
 */
#include "client/api/VudiAPI.h"
#include "client/api/Change.h"
#include "client/api/JsonParseError.h"
#include "client/api/TransportError.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"
#include "client/async/TaskSlot.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/WaitUntil.h"

#include <gmock/gmock.h>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

class VudiAPITest : public testing::Test
{
protected:
    std::unique_ptr<VudiAPI> client(const QString& cookie = QStringLiteral("s3cr3t"),
                                    SessionConfiguration configuration = {})
    {
        // Overwrites the TLS part of whatever configuration was passed, so callers set just the
        // limits they care about.
        configuration.tls = server.clientTls();
        return std::make_unique<VudiAPI>(Origin(server.originText()), cookie, configuration);
    }

    VudiError failure(QCoro::Task<Record> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const VudiError& error) {
            return error;
        }
        // Records the failure without leaving, because FAIL() cannot be used in a function that
        // returns a value. The empty error returned next lets the caller carry on with its
        // comparisons.
        ADD_FAILURE() << "the request did not fail with a VudiError";
        return VudiError(QString());
    }

    // The clients are locals of the tests, so they are destroyed before this server is.
    FakeVudi server;
};

TEST_F(VudiAPITest, SendsTheSessionCookieAndJsonBodyOnlyWhenThereIsOne)
{
    server.on("POST", u"/api/chats",
              FakeReply::json(200, QJsonObject{{QStringLiteral("id"), QStringLiteral("c1")}}));
    server.on("GET", u"/api/chats", FakeReply::json(200, QJsonObject{}));
    auto api = client();

    // An empty object is still a body and goes out as "{}" with a content type. Leaving the
    // argument out, as in the next call, sends neither.
    const Record created =
        awaitTask(api->call(QStringLiteral("/api/chats"), QStringLiteral("POST"), QJsonObject()));
    EXPECT_EQ(created.id(), QStringLiteral("c1"));
    awaitTask(api->call(QStringLiteral("/api/chats"), QStringLiteral("GET")));
    // An empty cookie means no cookie header at all. The temporary client lives until the end of
    // the full statement, and so until the task has been awaited.
    awaitTask(client(QString())->call(QStringLiteral("/api/chats"), QStringLiteral("GET")));

    const QList<FakeRequest> sent = server.requests();
    // Stops the test here if a request is absent, since the lines below index into the list.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, "{}");
    EXPECT_EQ(sent[0].header("content-type"), "application/json");
    // Comparing the whole list also shows that the cookie header was sent just once.
    EXPECT_EQ(sent[0].headerValues("cookie"), QList<QByteArray>{"vc_session=s3cr3t"});
    EXPECT_EQ(sent[1].method, "GET");
    EXPECT_TRUE(sent[1].body.isEmpty());
    EXPECT_FALSE(sent[1].hasHeader("content-type"));
    EXPECT_EQ(sent[1].header("cookie"), "vc_session=s3cr3t");
    EXPECT_FALSE(sent[2].hasHeader("cookie"));
}

TEST_F(VudiAPITest, SendsTheQuerySortedWithPlusEscaped)
{
    server.on("GET", u"/api/library", FakeReply::json(200, QJsonObject{}));
    auto api = client();
    // The search is passed before the folder but has to arrive after it, because the query is
    // sorted by key.
    awaitTask(api->call(QStringLiteral("/api/library"), QStringLiteral("GET"), std::nullopt,
                        {{QStringLiteral("search"), QStringLiteral("a+b c")},
                         {QStringLiteral("folder"), QStringLiteral("x/y")}}));
    const FakeRequest sent = server.requests().value(0);
    // The plus goes out as %2B, since a server may read a bare one as a space. The decoded value
    // below equals the original text.
    EXPECT_EQ(sent.rawTarget, "/api/library?folder=x%2Fy&search=a%2Bb%20c");
    EXPECT_EQ(sent.query.value(QStringLiteral("search")), QStringLiteral("a+b c"));
}

TEST_F(VudiAPITest, DeleteChangeWithoutBodyOrQuery)
{
    server.on("DELETE", u"/api/chats/c1", FakeReply::json(204, QByteArray()));
    auto api = client();
    const Change change{
        QStringLiteral("/api/chats/c1"), QStringLiteral("DELETE"), std::nullopt, {}};
    // A 204 without a body counts as success and gives an empty record, not a parse error.
    EXPECT_TRUE(awaitTask(change.send(*api)).isEmpty());
    const FakeRequest sent = server.requests().value(0);
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.rawTarget, "/api/chats/c1");
    EXPECT_TRUE(sent.body.isEmpty());
    EXPECT_FALSE(sent.hasHeader("content-type"));
}

TEST_F(VudiAPITest, ReadsAnswersAsRecordsOrFailsWithTheirSentence)
{
    // The server's own sentence is used when there is one. Without a usable one, as with an HTML
    // page, an empty body or an empty message, the sentence is made from the status. An array sent
    // with 200 is refused for its shape, so that error carries status 0 and no code.
    const struct
    {
        FakeReply reply;
        const char* message;
        qint64 status;
        const char* code;
    } cases[] = {
        {FakeReply::json(200, QJsonArray{}), "Expected an object from the server.", 0, ""},
        {FakeReply::error(401, QStringLiteral("Sign in again."), QStringLiteral("unauthorized")),
         "Sign in again.", 401, "unauthorized"},
        {FakeReply::json(500, QByteArray("<html>oops</html>")), "Request failed (HTTP 500).", 500,
         ""},
        {FakeReply::json(302, QByteArray()).withHeader("Location", "/api/elsewhere"),
         "Request failed (HTTP 302).", 302, ""},
        {FakeReply::json(403, QJsonObject{{QStringLiteral("message"), QString()}}),
         "Request failed (HTTP 403).", 403, ""},
    };
    // A good answer waits at the redirect's target. If the client followed it, the call would
    // succeed and failure() would report that.
    server.on("GET", u"/api/elsewhere", FakeReply::json(200, QJsonObject{}));
    auto api = client();
    for (const auto& row : cases) {
        server.on("GET", u"/api/answer", row.reply);
        const VudiError error =
            failure(api->call(QStringLiteral("/api/answer"), QStringLiteral("GET")));
        EXPECT_EQ(error.message(), QString::fromUtf8(row.message));
        EXPECT_EQ(error.status(), row.status);
        EXPECT_EQ(error.code(), QString::fromUtf8(row.code));
    }
    // The redirect was not followed.
    EXPECT_TRUE(server.requestsTo(u"/api/elsewhere").isEmpty());

    // Malformed text and an empty body are different cases under the same status: the first
    // throws, the second gives an empty record.
    server.on("GET", u"/api/answer", FakeReply::json(200, QByteArray("not json")));
    EXPECT_THROW(awaitTask(api->call(QStringLiteral("/api/answer"), QStringLiteral("GET"))),
                 JsonParseError);
    server.on("GET", u"/api/answer", FakeReply::json(200, QByteArray()));
    EXPECT_TRUE(
        awaitTask(api->call(QStringLiteral("/api/answer"), QStringLiteral("GET"))).isEmpty());
}

TEST_F(VudiAPITest, NeverStoresACookieAnAnswerSets)
{
    // One cookie has the session's own name and the other a new name, so the test covers both
    // replacing the configured cookie and adding to it.
    server.on("POST", u"/api/auth/login",
              FakeReply::json(200, QJsonObject{})
                  .withHeader("Set-Cookie", "vc_session=other; Path=/")
                  .withHeader("Set-Cookie", "tracker=1; Path=/"));
    server.on("GET", u"/api/auth/me", FakeReply::json(200, QJsonObject{}));
    auto api = client();
    awaitTask(api->call(QStringLiteral("/api/auth/login"), QStringLiteral("POST"), QJsonObject()));
    awaitTask(api->call(QStringLiteral("/api/auth/me"), QStringLiteral("GET")));
    EXPECT_EQ(server.requestsTo(u"/api/auth/me").value(0).headerValues("cookie"),
              QList<QByteArray>{"vc_session=s3cr3t"});
}

TEST_F(VudiAPITest, RefusedPathsSendNothing)
{
    auto api = client();
    // The three paths break different rules: one climbs with "..", one lies outside /api/ and one
    // contains a backslash. The refusal comes before any request is made.
    for (const char* path : {"/api/../admin", "/auth/login", "/api/a\\b"}) {
        const VudiError error = failure(api->call(QString::fromUtf8(path), QStringLiteral("GET")));
        EXPECT_EQ(error.message(), QStringLiteral("Invalid API path.")) << path;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(VudiAPITest, CloseAndCancellationEndRunningRequestsWithCancelled)
{
    // The reply is held back, so both requests are still running when they are cancelled or
    // closed.
    server.on("GET", u"/api/slow", FakeReply::json(200, QJsonObject{}).held());
    auto api = client();

    // A coroutine's parameters live in its frame; a lambda's captures would not outlive it.
    const auto expectCancelled = [](VudiAPI& api, Cancellation cancellation,
                                    bool& ended) -> QCoro::Task<void> {
        try {
            co_await api.call(QStringLiteral("/api/slow"), QStringLiteral("GET"), std::nullopt, {},
                              cancellation);
        } catch (const Cancelled&) {
            ended = true;
        }
    };
    // Declared before its task so that it outlives the coroutine, which keeps a reference to it.
    bool closedEnded = false;
    auto closed = expectCancelled(*api, {}, closedEnded);
    Cancellation cancellation;
    bool cancelledEnded = false;
    // The coroutine takes its own copy of the cancellation. Cancelling the original below still
    // reaches it, so the two share their state.
    auto cancelled = expectCancelled(*api, cancellation, cancelledEnded);
    // Both requests must have reached the server first. Otherwise the test might end requests that
    // had not yet gone out.
    ASSERT_TRUE(server.waitForRequests(2));

    cancellation.cancel();
    EXPECT_TRUE(waitUntil([&] { return cancelledEnded; }));
    // A cancellation ends its own request and leaves the other one on the same client running
    // until close().
    EXPECT_FALSE(closedEnded);
    api->close();
    EXPECT_TRUE(waitUntil([&] { return closedEnded; }));
    // Closing is final: a call made afterwards ends as cancelled too, instead of opening a new
    // request.
    EXPECT_THROW(awaitTask(api->call(QStringLiteral("/api/slow"), QStringLiteral("GET"))),
                 Cancelled);
}

// Ends with `ended` raised once the request ended as cancelled.
QCoro::Task<void> expectCancelled(VudiAPI& api, Cancellation cancellation,
                                  std::shared_ptr<int> ended)
{
    try {
        const QString path = QStringLiteral("/api/chats");
        const QString method = QStringLiteral("GET");
        co_await api.call(path, method, std::nullopt, {}, cancellation);
    } catch (const Cancelled&) {
        // A count and not a flag, so that a request ending twice would show. The shared pointer
        // keeps the counter alive for as long as a detached frame needs it.
        ++*ended;
    }
}

TEST_F(VudiAPITest, ARequestCancelledAsItIsSentEndsOnce)
{
    server.on("GET", u"/api/chats", FakeReply::json(200, QJsonObject{}));
    auto api = client();
    awaitTask(api->call(QStringLiteral("/api/chats"), QStringLiteral("GET")));

    // Nobody holds the tasks, as with the workspace's loads: each frame goes as it ends.
    auto ended = std::make_shared<int>(0);
    // The coroutine runs up to its first suspension when it is called, and no events are processed
    // before cancel(). Each round therefore cancels a request that has just been issued, then runs
    // the event loop so the ending can be delivered. Repeating this gives timing differences a
    // chance to appear.
    for (int i = 0; i < 50; ++i) {
        Cancellation cancellation;
        runDetached(expectCancelled(*api, cancellation, ended), QStringLiteral("A request"));
        cancellation.cancel();
        for (int r = 0; r < 50; ++r)
            QCoreApplication::processEvents();
    }
    EXPECT_EQ(*ended, 50);
    // Whatever the aborted replies still had queued has been delivered by the time this ends.
    awaitTask(api->call(QStringLiteral("/api/chats"), QStringLiteral("GET")));
    // Still 50 after the later request, so no late signal from an aborted reply has resumed a
    // coroutine a second time.
    EXPECT_EQ(*ended, 50);
}

TEST_F(VudiAPITest, SilenceAndBrokenAnswersAreTransportErrors)
{
    server.on("GET", u"/api/silent", FakeReply::json(200, QJsonObject{}).held());
    // The connection drops partway through the 4096 bytes, after the answer has begun.
    server.on("GET", u"/api/broken", FakeReply::json(200, QByteArray(4096, 'x')).droppedMidway());
    SessionConfiguration idle;
    // The two time limits are set in separate configurations, so each has to end the silent
    // request without help from a shortened other one.
    idle.requestTimeout = 200ms;
    try {
        awaitTask(
            client(QString(), idle)->call(QStringLiteral("/api/silent"), QStringLiteral("GET")));
        FAIL() << "a silent server did not time out";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The request timed out."));
    }
    SessionConfiguration whole;
    whole.resourceTimeout = 200ms;
    EXPECT_THROW(
        awaitTask(
            client(QString(), whole)->call(QStringLiteral("/api/silent"), QStringLiteral("GET"))),
        TransportError);
    // An answer cut off in the middle must fail as a transport error and not be parsed as if it
    // were complete.
    EXPECT_THROW(awaitTask(client()->call(QStringLiteral("/api/broken"), QStringLiteral("GET"))),
                 TransportError);
}

TEST_F(VudiAPITest, TrustsOnlyTheConfiguredAuthority)
{
    server.on("GET", u"/api/auth/me", FakeReply::json(200, QJsonObject{}));
    // Built directly and not through client(), so it lacks the server's TLS settings and does not
    // know the authority behind its certificate.
    VudiAPI untrusting(Origin(server.originText()), QString());
    try {
        awaitTask(untrusting.call(QStringLiteral("/api/auth/me"), QStringLiteral("GET")));
        FAIL() << "an unknown authority was trusted";
    } catch (const TransportError& error) {
        // The error keeps Qt's own network code beside the readable sentence, so calling code can
        // recognise a failed handshake without comparing text.
        EXPECT_EQ(error.networkError(), QNetworkReply::SslHandshakeFailedError);
        EXPECT_EQ(error.message(),
                  QStringLiteral("The server's certificate is not trusted by this computer. If the "
                                 "server uses a certificate authority of its own, add that "
                                 "authority to this computer's trust store, then try again."));
    }
}

} // namespace
