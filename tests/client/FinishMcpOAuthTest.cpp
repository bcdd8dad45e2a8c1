/*
 * Drives finishMcpOAuth against a local fake server and checks the request it sends, the bool it
 * returns and the ways it fails. Each test first scripts the reply for the callback path, then
 * builds a client whose origin is that server, awaits the task and looks at what the server
 * recorded. A finished exchange yields true or false, while a refused address, a broken connection
 * and a cancellation surface as three different exception types.
 */
#include "client/actions/FinishMcpOAuth.h"
#include "client/api/TransportError.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString callbackPath = QStringLiteral("/api/mcps/oauth/callback");
// Items that a careless re-encoding would change: an encoded plus, a raw plus, an encoded
// slash, an empty item and an encoded percent sign.
const QByteArray rawQuery = "code=sec%2Bret+code%2F1&&state=st%20ate&iss=https%3A%2F%2Fa.test%25";

// Clients are locals of a test body, so they are gone before the fixture destroys the server they
// talk to.
class FinishMcpOAuthTest : public testing::Test
{
protected:
    // The TLS settings and the origin both come from the running server, so the client is bound to
    // its exact scheme, host and port. An empty cookie stands for having no session.
    std::unique_ptr<VudiAPI> client(const QString& cookie = QStringLiteral("s3ss10n"))
    {
        SessionConfiguration configuration;
        configuration.tls = server.clientTls();
        return std::make_unique<VudiAPI>(Origin(server.originText()), cookie, configuration);
    }

    QUrl callback(const QByteArray& query = rawQuery) const
    {
        // fromLatin1 maps each byte to one character, which leaves the percent escapes of the
        // query as they are. The outer QString makes a real string of the sum even where Qt's
        // string builder gives + a proxy type.
        return server.url(QString(callbackPath + QLatin1Char('?') + QString::fromLatin1(query)));
    }

    void answer(const FakeReply& reply) { server.on("GET", callbackPath, reply); }

    FakeVudi server;
};

FakeReply redirect(int status, const QByteArray& location)
{
    FakeReply reply = FakeReply::json(status, QByteArray());
    // A null location leaves the header out altogether, which is a different reply from one with
    // an empty Location.
    return location.isNull() ? reply : reply.withHeader("Location", location);
}

TEST_F(FinishMcpOAuthTest, RefusesAnyOtherAddressBeforeSendingAnything)
{
    // A reply that would count as success is scripted, so an address that slipped through would
    // return true and reach ADD_FAILURE.
    answer(redirect(302, "/settings?mcp=connected"));
    const QString port = QString::number(server.port());
    // These addresses stray from a good callback in host name, port, scheme, user info, path
    // spelling or the state item. The wrong port is 443, or 444 when the server itself listens on
    // 443. A state item needs its exact name and an equals sign: xstate=2, State=2 and a bare
    // state are refused, and so is state=1 in the fragment, which is no part of the query.
    const QString wrong[] = {
        QStringLiteral("https://localhost:") + port + callbackPath + QStringLiteral("?state=1"),
        QStringLiteral("https://127.0.0.1:") + QString::number(server.port() == 443 ? 444 : 443) +
            callbackPath + QStringLiteral("?state=1"),
        QStringLiteral("http://127.0.0.1:") + port + callbackPath + QStringLiteral("?state=1"),
        QStringLiteral("https://user@127.0.0.1:") + port + callbackPath +
            QStringLiteral("?state=1"),
        QStringLiteral("https://:pw@127.0.0.1:") + port + callbackPath + QStringLiteral("?state=1"),
        server.originText() + QStringLiteral("/api/mcps/oauth/callback/?state=1"),
        server.originText() + QStringLiteral("/api/mcps/oauth/Callback?state=1"),
        server.originText() + QStringLiteral("/api/mcps/oauth?state=1"),
        server.originText() + callbackPath,
        server.originText() + callbackPath + QStringLiteral("?"),
        server.originText() + callbackPath + QStringLiteral("?code=1&xstate=2"),
        server.originText() + callbackPath + QStringLiteral("?code=1&state"),
        server.originText() + callbackPath + QStringLiteral("?code=1&State=2"),
        server.originText() + callbackPath + QStringLiteral("#state=1"),
    };
    auto api = client();
    for (const QString& address : wrong) {
        SCOPED_TRACE(address.toStdString());
        try {
            // StrictMode keeps QUrl from repairing the text, so the address under test is the one
            // written in the table.
            awaitTask(finishMcpOAuth(*api, QUrl(address, QUrl::StrictMode)));
            ADD_FAILURE() << "the address was accepted";
        } catch (const VudiError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Unexpected sign-in address."));
            // Status 0 tells this refusal apart from an error that carries an HTTP status.
            EXPECT_EQ(error.status(), 0);
        }
    }
    // Checked once after the loop, so a request sent for any of the addresses fails here.
    EXPECT_TRUE(server.requests().isEmpty());
}

// One scripted reply and the result expected from it. A null location means that the reply has no
// Location header.
struct Answer
{
    const char* name;
    int status;
    QByteArray location;
    bool connected;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the row's name in
// failures.
void PrintTo(const Answer& row, std::ostream* out)
{
    *out << row.name;
}

class FinishMcpOAuthOutcome : public FinishMcpOAuthTest, public testing::WithParamInterface<Answer>
{};

TEST_P(FinishMcpOAuthOutcome, ReplaysTheCallbackOnceAndReadsOnlyTheRedirect)
{
    answer(redirect(GetParam().status, GetParam().location));
    // The relative redirect target answers too, so following it would leave a second request for
    // the count below to catch.
    server.on("GET", u"/settings", FakeReply::json(200, QByteArray("{}")));
    auto api = client();

    EXPECT_EQ(awaitTask(finishMcpOAuth(*api, callback())), GetParam().connected);

    const QList<FakeRequest> sent = server.requests();
    // ASSERT rather than EXPECT, because the lines below index the first request and must not run
    // on an empty list.
    ASSERT_EQ(sent.size(), 1) << "a redirect was followed";
    EXPECT_EQ(sent[0].method, "GET");
    // Compared as raw bytes: turning sec%2Bret into sec+ret, or dropping the empty item between
    // the two ampersands, would fail here.
    EXPECT_EQ(sent[0].rawTarget, "/api/mcps/oauth/callback?" + rawQuery);
    EXPECT_EQ(sent[0].headerValues("cookie"), QList<QByteArray>{"vc_session=s3ss10n"});
    EXPECT_TRUE(sent[0].body.isEmpty());
}

// Only the pairing of a 302 or 303 with mcp=connected in the Location gives true, whatever host it
// names and wherever the item stands in the query. The same Location under 200 or 500 gives false.
INSTANTIATE_TEST_SUITE_P(
    Answers, FinishMcpOAuthOutcome,
    testing::Values(Answer{"found connected", 302, "/settings?mcp=connected", true},
                    Answer{"see other connected", 303, "https://elsewhere.test/?x=1&mcp=connected",
                           true},
                    Answer{"found with an error", 302, "/settings?mcp=error&reason=denied", false},
                    Answer{"found without a location", 302, QByteArray(), false},
                    Answer{"ok although it says connected", 200, "/settings?mcp=connected", false},
                    Answer{"not found", 404, QByteArray(), false},
                    Answer{"server error", 500, "/settings?mcp=connected", false}),
    [](const testing::TestParamInfo<Answer>& info) {
        std::string name = info.param.name;
        // GoogleTest does not accept spaces in parameter names, so "not found" becomes
        // "not_found".
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(FinishMcpOAuthTest, SendsNoCookieWithoutASession)
{
    answer(redirect(302, "/settings?mcp=connected"));
    auto api = client(QString());
    EXPECT_TRUE(awaitTask(finishMcpOAuth(*api, callback("state=abc"))));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(server.requests()[0].hasHeader("cookie"));
    EXPECT_EQ(server.requests()[0].rawTarget, "/api/mcps/oauth/callback?state=abc");
}

TEST_F(FinishMcpOAuthTest, AFailedConnectionNeverQuotesTheSignInCode)
{
    answer(redirect(302, "/settings?mcp=connected").droppedMidway());
    auto api = client();
    try {
        awaitTask(finishMcpOAuth(*api, callback()));
        ADD_FAILURE() << "a dropped answer counted";
    } catch (const TransportError& error) {
        // "sec" begins the code in both its encoded and its decoded form, so either one in the
        // message is caught.
        EXPECT_FALSE(error.message().contains(QStringLiteral("sec"))) << error.what();
        EXPECT_FALSE(error.message().contains(QStringLiteral("st%20ate"))) << error.what();
    }
}

TEST_F(FinishMcpOAuthTest, EndsWhenCancelled)
{
    answer(redirect(302, "/settings?mcp=connected").held());
    auto api = client();
    Cancellation cancellation;
    QCoro::Task<bool> task = finishMcpOAuth(*api, callback(), cancellation);
    // The task starts running when it is created, so the request goes out before anything awaits
    // it. Waiting for it here makes the cancellation hit an exchange that is under way.
    ASSERT_TRUE(server.waitForRequests(1));
    cancellation.cancel();
    // The task can only be moved, so awaitTask takes it over.
    EXPECT_THROW(awaitTask(std::move(task)), Cancelled);
}

} // namespace
