/*
 * Sends the sign-in and register requests through a real client to a local fake server over TLS,
 * then checks the JSON sent, the session cookie taken and the error raised. A test first scripts
 * the replies on the server, then builds a client from the fixture, because the client needs the
 * server's origin and TLS settings. Successful tasks are awaited directly, while expected failures
 * go through a helper that turns the thrown error into a value. The server also logs requests, so
 * a test can look at the traffic after the answers have arrived.
 */
#include "client/api/SignInRequests.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"

#include <QJsonDocument>
#include <gmock/gmock.h>

namespace {

// The last test searches the error texts for this value, so it must be distinctive enough not to
// occur in a message by chance.
const QString password = QStringLiteral("hunter2-secret");

// The id is a non-empty text because the sign-in refuses an answer whose user has no id or a
// numeric one. Successful rows also compare the returned answer with this object.
QJsonObject signedInUser()
{
    return QJsonObject{{QStringLiteral("user"),
                        QJsonObject{{QStringLiteral("id"), QStringLiteral("u-1")},
                                    {QStringLiteral("email"), QStringLiteral("a@example.com")}}}};
}

class SignInRequestsTest : public testing::Test
{
protected:
    std::unique_ptr<VudiAPI> client()
    {
        SessionConfiguration configuration;
        configuration.tls = server.clientTls();
        return std::make_unique<VudiAPI>(Origin(server.originText()), QString(), configuration);
    }

    // Takes the task by value because awaiting consumes it. Only a VudiError is caught, so an
    // exception of another type leaves the helper and fails the test by itself.
    VudiError failure(QCoro::Task<SignInAnswer> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const VudiError& error) {
            return error;
        }
        // Reached only when the task succeeded. The failure is recorded without stopping the test,
        // and the blank error returned next lets the caller's own checks run.
        ADD_FAILURE() << "the sign-in did not fail with a VudiError";
        return VudiError(QString());
    }

    // A fixture member outlives the clients, which are local to the test bodies, so the server is
    // still there while a client is being destroyed.
    FakeVudi server;
};

TEST_F(SignInRequestsTest, TakesTheFirstSessionCookieOfThisHostOrFails)
{
    const struct
    {
        const char* name;
        QList<QByteArray> setCookies;
        // A null array, written {}, stands for the signed-in user. "" is empty but not null, so
        // that row really sends an empty body.
        QByteArray body;
        const char* cookie; // empty: no session was issued
    } cases[] = {
        {"after another cookie",
         {"tracker=1; Path=/", "vc_session=abc; Path=/; Secure; HttpOnly; SameSite=Lax"},
         {},
         "abc"},
        {"first of two", {"vc_session=first", "vc_session=second"}, {}, "first"},
        {"after a broken line", {"no equals sign here", "vc_session=abc"}, {}, "abc"},
        {"with an expiry date",
         {"vc_session=abc; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/"},
         {},
         "abc"},
        {"first is empty", {"vc_session=; Path=/", "vc_session=second"}, {}, ""},
        {"no header", {}, {}, ""},
        {"similar name only", {"vc_session_old=1", "VC_SESSION=2"}, {}, ""},
        {"another host's", {"vc_session=abc; Domain=elsewhere.example"}, {}, ""},
        {"another host's is skipped",
         {"vc_session=evil; Domain=elsewhere.example", "vc_session=good"},
         {},
         "good"},
        {"own host as domain", {"vc_session=abc; Domain=127.0.0.1; Path=/"}, {}, "abc"},
        {"user without id", {"vc_session=abc"}, R"({"user":{"email":"a@example.com"}})", ""},
        {"user id not text", {"vc_session=abc"}, R"({"user":{"id":7}})", ""},
        {"no user", {"vc_session=abc"}, R"({"id":"u-1"})", ""},
        {"empty answer", {"vc_session=abc"}, "", ""},
    };
    auto api = client();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        FakeReply reply = row.body.isNull() ? FakeReply::json(200, signedInUser())
                                            : FakeReply::json(200, row.body);
        // The headers are added in list order, which decides the result: for "first of two" the
        // expected cookie is "first", and for "another host's is skipped" the cookie of the
        // foreign domain is passed over and "good" is taken.
        for (const QByteArray& header : row.setCookies)
            reply = reply.withHeader("Set-Cookie", header);
        // Each row scripts the same route again, so the loop relies on the newest reply being the
        // one served.
        server.on("POST", u"/api/auth/login", reply);

        const QString expected = QString::fromUtf8(row.cookie);
        if (expected.isEmpty()) {
            const VudiError error = failure(login(*api, QStringLiteral("a@example.com"), password));
            EXPECT_EQ(error.message(),
                      QStringLiteral("The server did not issue a sign-in session."));
            // The server answered 200, yet the status is 0 and the code empty: the client itself
            // raises this error after reading the reply.
            EXPECT_EQ(error.status(), 0);
            EXPECT_EQ(error.code(), QString());
        } else {
            const SignInAnswer answer =
                awaitTask(login(*api, QStringLiteral("a@example.com"), password));
            EXPECT_EQ(answer.cookie, expected);
            EXPECT_EQ(answer.answer, Record(signedInUser()));
        }
    }
}

TEST_F(SignInRequestsTest, SendsExactlyTheFormFieldsAsJsonWithoutACookie)
{
    // The two routes issue different cookies, so an answer mixed up between the requests would
    // show.
    server.on("POST", u"/api/auth/login",
              FakeReply::json(200, signedInUser()).withHeader("Set-Cookie", "vc_session=one"));
    server.on("POST", u"/api/auth/register",
              FakeReply::json(200, signedInUser()).withHeader("Set-Cookie", "vc_session=two"));
    auto api = client();

    // The leading space in the address is deliberate: the body check below expects it unchanged,
    // so trimming is not done by the request.
    EXPECT_EQ(awaitTask(login(*api, QStringLiteral(" a@example.com"), password)).cookie,
              QStringLiteral("one"));
    EXPECT_EQ(awaitTask(registerAccount(*api, QStringLiteral("Ada"),
                                        QStringLiteral("a@example.com"), password))
                  .cookie,
              QStringLiteral("two"));

    const QList<FakeRequest> sent = server.requests();
    // Stops the test on a wrong count, because the lines below index into the list.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].rawTarget, "/api/auth/login");
    // Whole objects are compared, so an additional field fails the test just as a missing one
    // does.
    EXPECT_EQ(sent[0].json(),
              (QJsonObject{{QStringLiteral("email"), QStringLiteral(" a@example.com")},
                           {QStringLiteral("password"), password}}));
    EXPECT_EQ(sent[1].rawTarget, "/api/auth/register");
    EXPECT_EQ(sent[1].json(),
              (QJsonObject{{QStringLiteral("email"), QStringLiteral("a@example.com")},
                           {QStringLiteral("name"), QStringLiteral("Ada")},
                           {QStringLiteral("password"), password}}));
    for (const FakeRequest& request : sent) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("content-type"), "application/json");
        // For the second request this also shows that the cookie issued by the login before it is
        // not sent along by the same client.
        EXPECT_FALSE(request.hasHeader("cookie"));
    }
}

TEST_F(SignInRequestsTest, ARefusedSignInIsTheServersOwnError)
{
    // The refusal carries a valid session cookie, which must not turn a 401 into a sign-in.
    server.on("POST", u"/api/auth/login",
              FakeReply::error(401, QStringLiteral("Wrong e-mail or password."),
                               QStringLiteral("invalid_credentials"))
                  .withHeader("Set-Cookie", "vc_session=abc"));
    // A 200 reply with a cookie but an array as its body fails on the shape of the body, with
    // another message than the one for a missing session.
    server.on("POST", u"/api/auth/register",
              FakeReply::json(200, QJsonArray{}).withHeader("Set-Cookie", "vc_session=abc"));
    auto api = client();

    const VudiError refused = failure(login(*api, QStringLiteral("a@example.com"), password));
    EXPECT_EQ(refused.message(), QStringLiteral("Wrong e-mail or password."));
    EXPECT_EQ(refused.status(), 401);
    EXPECT_EQ(refused.code(), QStringLiteral("invalid_credentials"));

    const VudiError odd = failure(
        registerAccount(*api, QStringLiteral("Ada"), QStringLiteral("a@example.com"), password));
    EXPECT_EQ(odd.message(), QStringLiteral("Expected an object from the server."));

    for (const VudiError& error : {refused, odd})
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(password));
}

} // namespace
