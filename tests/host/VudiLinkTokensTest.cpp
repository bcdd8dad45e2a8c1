/*
 * Checks when a link renews its access token, who shares the renewal and what is left when it
 * fails. The fixture's fake server hands out numbered token pairs, and its folder list accepts one
 * chosen token, so the requests it recorded show which token each call used. Tests start from a
 * signed-in state with a set time left, drive the link through device(), access(), refresh() or
 * channelRequest(), then compare the results, the recorded requests and the state. A reply
 * registered later for the same route replaces the earlier one.
 */
#include "host/link/VudiLink.h"
#include "host/store/HostPaths.h"
#include "tests/host/LinkFixture.h"
#include "tests/support/AwaitTask.h"

#include <ostream>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace VudiLinkTokensTestLocal {

namespace {

using namespace std::chrono_literals;

const QString refreshPath = QStringLiteral("/api/voda/device/refresh");
const QString workspacesPath = QStringLiteral("/api/voda/device/workspaces");

class TokensTest : public LinkFixture
{
protected:
    // Vudi's folder list, for whoever brings a valid token.
    void serveWorkspaces(const QByteArray& validToken)
    {
        // The token is captured by value because the handler runs after this function has
        // returned.
        vudi.on("GET", workspacesPath, [validToken](const FakeRequest& request) {
            if (request.header("authorization") != "Bearer " + validToken)
                return FakeReply::error(401, QStringLiteral("The device token is not valid."),
                                        QStringLiteral("invalid_device_token"));
            return FakeReply::json(200, QJsonObject{{QStringLiteral("workspaces"), 0}});
        });
    }

    // Starts the call without waiting for it, so that a test can have several under way before it
    // finishes the first.
    std::shared_ptr<Running<QJsonObject>> workspaces(VudiLink& vudiLink)
    {
        return start(vudiLink.device(QStringLiteral("GET"), workspacesPath));
    }

    // The whole body a refresh must send; compared as an object, so an additional field fails the
    // test as well.
    QJsonObject refreshBody(const QString& refreshToken) const
    {
        return {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                {QStringLiteral("refresh_token"), refreshToken}};
    }
};

TEST_F(TokensTest, TenCallersWithAStaleTokenShareOneRefresh)
{
    vudi.on("POST", refreshPath, FakeReply::json(200, tokens("access-2", "refresh-2")));
    serveWorkspaces("access-2");
    // 30 s is inside the 60 s margin of a call, so each of the ten needs a new token before it can
    // go out.
    const HostState before = signedIn(30s);
    const auto vudiLink = link(before, true);

    QList<std::shared_ptr<Running<QJsonObject>>> calls;
    for (int caller = 0; caller < 10; ++caller)
        calls.append(workspaces(*vudiLink));
    for (const auto& call : calls) {
        ASSERT_TRUE(call->finish());
        EXPECT_EQ(call->result().value(QStringLiteral("workspaces")).toInt(), 0);
    }

    const QList<FakeRequest> refreshes = vudi.requestsTo(refreshPath);
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].json(), refreshBody(QStringLiteral("refresh-1")));
    EXPECT_FALSE(refreshes[0].hasHeader("authorization"));
    // A refresh proves itself by a signature over the method, the path and the refresh token,
    // checked with the device's public key; it bears no access token. The calls below are the
    // reverse: a bearer token and no signature.
    EXPECT_TRUE(signatureVerifies(before.key().publicKey(), QStringLiteral("POST"), refreshPath,
                                  QStringLiteral("refresh-1"), refreshes[0]));
    const QList<FakeRequest> served = vudi.requestsTo(workspacesPath);
    ASSERT_EQ(served.size(), 10);
    for (const FakeRequest& request : served) {
        EXPECT_EQ(request.header("authorization"), "Bearer access-2");
        EXPECT_TRUE(carriesNoSignature(request));
    }

    // Only the three token fields changed, and they were saved.
    HostState expected = before;
    expected.accessToken = QStringLiteral("access-2");
    expected.refreshToken = QStringLiteral("refresh-2");
    // The lifetime counts from the fixture's clock at the time of the refresh, so this equality
    // needs that clock to stand still until here.
    expected.accessExpiresAt = clock.wallTime().addSecs(900);
    EXPECT_EQ(vudiLink->state(), expected);
    EXPECT_EQ(awaitTask(HostPaths::load(store)), expected);
}

// One case: a token with `left` to live (negative when already expired), used for a channel
// request or a plain call, and whether a refresh must come first.
struct MarginRow
{
    const char* name;
    std::chrono::milliseconds left;
    bool channel;
    bool refreshes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarginRow. A failing case then shows its name instead of raw bytes.
void PrintTo(const MarginRow& row, std::ostream* out)
{
    *out << row.name;
}

// LinkFixture already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TokenMarginTest : public TokensTest, public testing::WithParamInterface<MarginRow>
{};

TEST_P(TokenMarginTest, DecidesWhetherATokenIsRefreshedFirst)
{
    const MarginRow& row = GetParam();
    vudi.on("POST", refreshPath, FakeReply::json(200, tokens("access-2", "refresh-2")));
    serveWorkspaces(row.refreshes ? "access-2" : "access-1");
    const auto vudiLink = link(signedIn(row.left));

    QByteArray used;
    if (row.channel) {
        // The channel request is only built here, not sent, so its token is read from the request
        // itself; a call's token is read from what the server received.
        used = awaitTask(vudiLink->channelRequest()).rawHeader("Authorization");
    } else {
        awaitTask(vudiLink->device(QStringLiteral("GET"), workspacesPath));
        used = vudi.requestsTo(workspacesPath).constLast().header("authorization");
    }
    EXPECT_EQ(vudi.requestsTo(refreshPath).size(), row.refreshes ? 1 : 0);
    EXPECT_EQ(used, row.refreshes ? "Bearer access-2" : "Bearer access-1");
}

// The rows sit on both sides of each limit, and the limit itself still refreshes: 60 s for a call,
// 180 s for a channel request. So 61 s and 181 s keep the old token.
INSTANTIATE_TEST_SUITE_P(VudiLink, TokenMarginTest,
                         testing::Values(MarginRow{"call_with_60s_left", 60s, false, true},
                                         MarginRow{"call_with_61s_left", 61s, false, false},
                                         MarginRow{"call_with_an_expired_token", -5s, false, true},
                                         MarginRow{"channel_with_150s_left", 150s, true, true},
                                         MarginRow{"channel_with_180s_left", 180s, true, true},
                                         MarginRow{"channel_with_181s_left", 181s, true, false}));

TEST_F(TokensTest, AccessKeepsATokenOnlyWithMoreThanTheMinimumLeft)
{
    vudi.on("POST", refreshPath, FakeReply::json(200, tokens("access-2", "refresh-2")));
    const auto vudiLink = link(signedIn(100s));
    // 100 s left is more than 99 s, so the token is kept without any request. A minimum of 100 s
    // is not exceeded, so the next call refreshes.
    EXPECT_EQ(awaitTask(vudiLink->access(99s)), QStringLiteral("access-1"));
    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_EQ(awaitTask(vudiLink->access(100s)), QStringLiteral("access-2"));
    EXPECT_EQ(vudi.requests().size(), 1);
}

TEST_F(TokensTest, RefreshGivesANewerTokenWithoutAskingAgain)
{
    vudi.on("POST", refreshPath, FakeReply::json(200, tokens("access-2", "refresh-2")));
    const auto vudiLink = link(signedIn(10min));

    // The caller's own token is refreshed even with ten minutes left.
    EXPECT_EQ(awaitTask(vudiLink->refresh(QStringLiteral("access-1"))), QStringLiteral("access-2"));
    EXPECT_EQ(vudi.requestsTo(refreshPath).size(), 1);

    // A caller still holding the old one gets the new one for free.
    EXPECT_EQ(awaitTask(vudiLink->refresh(QStringLiteral("access-1"))), QStringLiteral("access-2"));
    EXPECT_EQ(vudi.requestsTo(refreshPath).size(), 1);

    // The next refresh presents the refresh token stored last.
    vudi.on("POST", refreshPath, FakeReply::json(200, tokens("access-3", "refresh-3")));
    // The caller names the token it holds. access-2 is the current one, so this asks the server
    // again; access-1 above had already been replaced.
    EXPECT_EQ(awaitTask(vudiLink->refresh(QStringLiteral("access-2"))), QStringLiteral("access-3"));
    const QList<FakeRequest> refreshes = vudi.requestsTo(refreshPath);
    ASSERT_EQ(refreshes.size(), 2);
    EXPECT_EQ(refreshes[1].json(), refreshBody(QStringLiteral("refresh-2")));
}

TEST_F(TokensTest, AnInvalidTokenIsRefreshedAndTheCallRetriedOnce)
{
    vudi.on("POST", refreshPath, FakeReply::json(200, tokens("access-2", "refresh-2")));
    serveWorkspaces("access-2");
    const auto vudiLink = link(signedIn());
    const auto call = workspaces(*vudiLink);
    ASSERT_TRUE(call->finish());
    EXPECT_EQ(call->result().value(QStringLiteral("workspaces")).toInt(), 0);
    const QList<FakeRequest> requests = vudi.requests();
    // The refused call, the refresh and the retry, in that order.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].header("authorization"), "Bearer access-1");
    EXPECT_EQ(requests[1].path, refreshPath);
    EXPECT_EQ(requests[2].header("authorization"), "Bearer access-2");
}

TEST_F(TokensTest, ASecondInvalidTokenOrAnyOther401FailsTheCall)
{
    vudi.on("POST", refreshPath, FakeReply::json(200, tokens("access-2", "refresh-2")));
    // No token pair handed out here matches, so the retry with access-2 is refused like the first
    // try, and the second refusal goes to the caller.
    serveWorkspaces("access-never");
    const auto vudiLink = link(signedIn());
    const auto twice = workspaces(*vudiLink);
    ASSERT_TRUE(twice->finish());
    EXPECT_EQ(hostErrorOf(*twice),
              HostError(QStringLiteral("invalid_device_token"),
                        QStringLiteral("The device token is not valid."), 401));
    EXPECT_EQ(vudi.requestsTo(refreshPath).size(), 1);
    EXPECT_EQ(vudi.requestsTo(workspacesPath).size(), 2);

    vudi.on(
        "GET", workspacesPath,
        FakeReply::error(401, QStringLiteral("Device revoked."), QStringLiteral("device_revoked")));
    // Only the code invalid_device_token leads to a refresh. With device_revoked the counts grow
    // by this single call: still one refresh, and three calls instead of two.
    const auto other = workspaces(*vudiLink);
    ASSERT_TRUE(other->finish());
    EXPECT_EQ(hostErrorOf(*other),
              HostError(QStringLiteral("device_revoked"), QStringLiteral("Device revoked."), 401));
    EXPECT_EQ(vudi.requestsTo(refreshPath).size(), 1);
    EXPECT_EQ(vudi.requestsTo(workspacesPath).size(), 3);
}

TEST_F(TokensTest, AFailedRefreshReachesEveryWaiterAndChangesNothing)
{
    // The first refusal is an HTTP error, whose code, text and status reach the caller. The second
    // is a 200 without a refresh token, which the link itself turns into bad_response, with no
    // status.
    const FakeReply refusals[] = {
        FakeReply::error(401, QStringLiteral("This device was removed."),
                         QStringLiteral("device_revoked")),
        FakeReply::json(200,
                        QJsonObject{{QStringLiteral("access_token"), QStringLiteral("access-2")}}),
    };
    const HostError errors[] = {
        HostError(QStringLiteral("device_revoked"), QStringLiteral("This device was removed."),
                  401),
        HostError(QStringLiteral("bad_response"), QStringLiteral("Vudi sent no tokens.")),
    };
    const HostState before = signedIn(30s);
    const auto vudiLink = link(before, true);
    // Both rounds use the same link: a failure is not remembered, so the second round sends a
    // refresh of its own.
    for (int round = 0; round < 2; ++round) {
        vudi.on("POST", refreshPath, refusals[round]);
        const auto first = start(vudiLink->refresh(QStringLiteral("access-1")));
        // With 30 s left, a minimum of 60 s needs a refresh too, so this caller joins the one that
        // refresh() has just started.
        const auto second = start(vudiLink->access(60s));
        ASSERT_TRUE(first->finish());
        ASSERT_TRUE(second->finish());
        EXPECT_EQ(hostErrorOf(*first), errors[round]);
        EXPECT_EQ(hostErrorOf(*second), errors[round]);
        EXPECT_EQ(vudi.requestsTo(refreshPath).size(), round + 1) << "each failure asked once";
        EXPECT_EQ(vudiLink->state(), before);
    }
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host.json"))));
}

TEST_F(TokensTest, TokensThatCannotBeSavedStayInMemory)
{
    vudi.on("POST", refreshPath, FakeReply::json(200, tokens("access-2", "refresh-2")));
    const auto vudiLink = link(signedIn(30s), true);
    store.writeFailure = 2;
    const auto first = start(vudiLink->refresh(QStringLiteral("access-1")));
    const auto second = start(vudiLink->refresh(QStringLiteral("access-1")));
    ASSERT_TRUE(first->finish());
    ASSERT_TRUE(second->finish());
    EXPECT_EQ(hostErrorOf(*first).code(), QStringLiteral("keychain"));
    EXPECT_EQ(hostErrorOf(*second).code(), QStringLiteral("keychain"));
    // Unlike a refused refresh, a failed save leaves the state changed: both callers get the
    // error, yet the link holds the new pair.
    EXPECT_EQ(vudiLink->state().accessToken, QStringLiteral("access-2"));
    EXPECT_EQ(vudiLink->state().refreshToken, QStringLiteral("refresh-2"));
}

TEST_F(TokensTest, TheChannelRequestIsAuthorisedAndSignedForTheSocket)
{
    const HostState state = signedIn(10min);
    const auto vudiLink = link(state);
    const QNetworkRequest request = awaitTask(vudiLink->channelRequest());
    EXPECT_EQ(request.url().toString(),
              QStringLiteral("wss://127.0.0.1:%1/api/voda/connect").arg(vudi.port()));
    EXPECT_EQ(request.transferTimeout(), 60'000);
    EXPECT_EQ(request.rawHeader("Authorization"), "Bearer access-1");

    // The signature helpers take a FakeRequest, so the headers are copied into one, with names in
    // lower case.
    FakeRequest asSent;
    for (const QByteArray& name : request.rawHeaderList())
        asSent.headers.append({name.toLower(), request.rawHeader(name)});
    EXPECT_TRUE(isSigned(asSent));
    // Here the signature covers the access token, where a refresh signs its refresh token.
    EXPECT_TRUE(signatureVerifies(state.key().publicKey(), QStringLiteral("GET"),
                                  QStringLiteral("/api/voda/connect"), QStringLiteral("access-1"),
                                  asSent));
    EXPECT_TRUE(vudi.requests().isEmpty());

    // The socket's scheme follows the server's: a plain http origin gives ws and keeps its port,
    // while the fixture's own gives wss.
    HostState plain = state;
    plain.server = QStringLiteral("http://localhost:3000");
    EXPECT_EQ(awaitTask(link(plain)->channelRequest()).url().toString(),
              QStringLiteral("ws://localhost:3000/api/voda/connect"));
}

TEST_F(TokensTest, AChannelRequestThatCannotRefreshFails)
{
    vudi.on("POST", refreshPath,
            FakeReply::error(401, QStringLiteral("Signed out."), QStringLiteral("invalid_grant")));
    // 100 s would do for a call but is under the channel's 180 s. The failed refresh is reported,
    // and the old token is not used for its remaining time.
    const auto vudiLink = link(signedIn(100s));
    const auto request = start(vudiLink->channelRequest());
    ASSERT_TRUE(request->finish());
    EXPECT_EQ(hostErrorOf(*request).code(), QStringLiteral("invalid_grant"));
}

} // namespace

} // namespace VudiLinkTokensTestLocal
