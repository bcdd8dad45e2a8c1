/*
 * Runs a device sign-in from start to end against a fake server and a manual clock: authorize
 * yields a grant, redeem polls until tokens come and saves them as pending, and confirm turns them
 * into the accepted sign-in. signOut and dropPending undo that work, revoking the refresh token
 * where they can. Tests set an answer with vudi.on, start a task, wait until the clock shows its
 * delay and then advance the clock, so no poll interval passes in real time. Results are checked
 * in three places: the requests received, the link's state, and the files and secrets left in the
 * home and store.
 */
#include "client/api/TransportError.h"
#include "client/async/Cancelled.h"
#include "host/link/VudiLink.h"
#include "host/store/HostPaths.h"
#include "host/store/Keychain.h"
#include "tests/host/LinkFixture.h"
#include "tests/support/AwaitTask.h"

#include <QSysInfo>
#include <QTcpServer>
#include <ostream>

namespace {

using namespace std::chrono_literals;

const QString authorizePath = QStringLiteral("/api/voda/device/authorize");
const QString tokenPath = QStringLiteral("/api/voda/device/token");
const QString revokePath = QStringLiteral("/api/voda/device/revoke");
const QString renamePath = QStringLiteral("/api/voda/device");
const QString refreshPath = QStringLiteral("/api/voda/device/refresh");
// Used in the poll body and also as the bind value of each poll's signature, so the two have to
// match.
const QString deviceCode = QStringLiteral("device-code-1");

// Compared as a whole object, so a poll that sends an additional field fails too.
QJsonObject pollBody()
{
    return {{QStringLiteral("grant_type"),
             QStringLiteral("urn:ietf:params:oauth:grant-type:device_voda")},
            {QStringLiteral("device_voda"), deviceCode}};
}

// The 400 answer that is no failure: redeem goes on polling and leaves its interval unchanged.
FakeReply pending()
{
    return FakeReply::error(400, QStringLiteral("Not approved yet."),
                            QStringLiteral("authorization_pending"));
}

// A full token answer. Tokens, device id and account id differ from those in signedIn, so a value
// left over from an earlier state cannot pass for a received one.
QJsonObject issued(const QString& access = QStringLiteral("access-9"),
                   const QString& refresh = QStringLiteral("refresh-9"))
{
    return {
        {QStringLiteral("access_token"), access},
        {QStringLiteral("refresh_token"), refresh},
        {QStringLiteral("expires_in"), 900},
        {QStringLiteral("device"), QJsonObject{{QStringLiteral("id"), QStringLiteral("device-7")},
                                               {QStringLiteral("name"), QStringLiteral("Desk")}}},
        {QStringLiteral("account"),
         QJsonObject{{QStringLiteral("id"), QStringLiteral("account-3")},
                     {QStringLiteral("email"), QStringLiteral("ana@example.com")},
                     {QStringLiteral("name"), QStringLiteral("Ana")}}}};
}

class SignInTest : public LinkFixture
{
protected:
    // The expiry is counted from the manual clock, so a grant ages only when a test advances that
    // clock.
    Grant grant(std::chrono::milliseconds interval = 5s,
                std::chrono::milliseconds expiresIn = 10min) const
    {
        Grant made;
        made.deviceVoda = deviceCode;
        made.userVoda = QStringLiteral("ABCD-EFGH");
        made.expiresAt = clock.wallTime().addMSecs(expiresIn.count());
        made.interval = interval;
        return made;
    }

    // Runs redeem up to its first request.
    std::shared_ptr<Running<HostState::Account>> redeemOnce(VudiLink& vudiLink, Grant made,
                                                            Cancellation cancellation = {})
    {
        // Read before the grant is moved into redeem.
        const auto wait = made.interval;
        auto redeemed = start(vudiLink.redeem(std::move(made), std::move(cancellation)));
        // The task has already run up to its first wait when start returns, so this single step
        // releases the first poll.
        clock.advance(wait);
        return redeemed;
    }

    // A sign-in that has received its tokens and waits for the person to accept it.
    HostState awaitingAcceptance() const
    {
        // signedIn draws a new installation key on each call. A test that compares states or
        // checks signatures must keep the returned state and not ask for a second one.
        HostState state = signedIn();
        // A missing confirmedAt is what tells a half-done sign-in from an accepted one.
        state.confirmedAt.reset();
        return state;
    }

    // Looks at the accepted and the pending state file. The lock file is left out, since it may
    // exist while no sign-in is saved.
    bool noStateFiles() const
    {
        return !QFile::exists(home.file(QStringLiteral("host.json"))) &&
               !QFile::exists(home.file(QStringLiteral("host-pending.json")));
    }
};

TEST_F(SignInTest, AuthorizeStartsAFreshStateAndSendsItsPublicKeyUnsigned)
{
    // Fixes the environment kind in the request body, which would otherwise depend on the machine
    // running the test.
    const ScopedVariable kind("VELQUARIN_HOST_KIND", QByteArray("linux"));
    vudi.on("POST", authorizePath,
            FakeReply::json(
                200, QJsonObject{{QStringLiteral("device_voda"), deviceCode},
                                 {QStringLiteral("user_voda"), QStringLiteral("ABCD-EFGH")},
                                 {QStringLiteral("verification_uri"),
                                  QStringLiteral("https://vudi.example.com/device")},
                                 {QStringLiteral("verification_uri_complete"),
                                  QStringLiteral("https://vudi.example.com/device?code=ABCD")},
                                 {QStringLiteral("expires_in"), 900},
                                 {QStringLiteral("interval"), 2.5}}));
    // Starts from a complete sign-in to show that authorize throws away the old tokens, device and
    // key, and keeps the server address.
    const HostState before = signedIn();
    const auto vudiLink = link(before, true);
    ASSERT_FALSE(vudiLink->pending());

    const Grant started = awaitTask(vudiLink->authorize(QStringLiteral("0.1.0 host")));

    Grant expected;
    expected.deviceVoda = deviceCode;
    expected.userVoda = QStringLiteral("ABCD-EFGH");
    expected.verificationURI = QStringLiteral("https://vudi.example.com/device");
    expected.verificationURIComplete = QStringLiteral("https://vudi.example.com/device?code=ABCD");
    expected.expiresAt = clock.wallTime().addSecs(900);
    // The interval may be a fraction: 2.5 seconds become 2500 ms and are not cut to 2 seconds.
    expected.interval = 2500ms;
    EXPECT_EQ(started, expected);

    const HostState state = vudiLink->state();
    EXPECT_TRUE(vudiLink->pending());
    EXPECT_EQ(state.server, before.server);
    EXPECT_NE(state.installationKey, before.installationKey);
    EXPECT_EQ(state.installationKey.size(), 32);
    // Comparing with a state built from just the server and the new key proves that the other
    // fields are back at their defaults.
    EXPECT_EQ(state, HostState(before.server, InstallationKey(state.installationKey)));

    ASSERT_EQ(vudi.requests().size(), 1);
    const FakeRequest request = vudi.requests()[0];
    EXPECT_EQ(request.method, "POST");
    // This request is the one that hands over the public key, in its body, and it carries neither
    // signature headers nor an access token.
    EXPECT_TRUE(carriesNoSignature(request));
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_EQ(request.json(),
              (QJsonObject{{QStringLiteral("installationKey"), state.key().publicKey()},
                           {QStringLiteral("hostname"), QSysInfo::machineHostName().left(255)},
                           {QStringLiteral("os"), QSysInfo::prettyProductName().left(128)},
                           {QStringLiteral("version"), QStringLiteral("0.1.0 host")},
                           {QStringLiteral("environment"),
                            QJsonObject{{QStringLiteral("kind"), QStringLiteral("linux")}}}}));
    // Nothing is saved before tokens arrive, though the home is already locked.
    EXPECT_TRUE(noStateFiles());
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("host.lock"))));
}

TEST_F(SignInTest, AuthorizeFillsWhatVudiLeavesOut)
{
    // A value of the wrong type counts as missing. The numeric address becomes empty text, the
    // interval "9" is ignored because it is text and falls back to 5 seconds, and the absent
    // lifetime becomes 600 seconds.
    vudi.on("POST", authorizePath,
            FakeReply::json(200, QJsonObject{{QStringLiteral("device_voda"), deviceCode},
                                             {QStringLiteral("user_voda"), QStringLiteral("WXYZ")},
                                             {QStringLiteral("verification_uri"), 12},
                                             {QStringLiteral("interval"), QStringLiteral("9")}}));
    const auto vudiLink = signInLink();
    const Grant started = awaitTask(vudiLink->authorize(QStringLiteral("0.1.0")));
    EXPECT_EQ(started.verificationURI, QString());
    EXPECT_EQ(started.verificationURIComplete, QString());
    EXPECT_EQ(started.expiresAt, clock.wallTime().addSecs(600));
    EXPECT_EQ(started.interval, 5s);
}

TEST_F(SignInTest, AuthorizeRefusesAnAnswerWithoutBothCodes)
{
    // Either code missing is enough to refuse, and so is a device code that is a number.
    const QJsonObject answers[] = {
        {},
        {{QStringLiteral("device_voda"), deviceCode}},
        {{QStringLiteral("user_voda"), QStringLiteral("WXYZ")}},
        {{QStringLiteral("device_voda"), 5}, {QStringLiteral("user_voda"), QStringLiteral("WXYZ")}},
    };
    // One link serves all rounds, so a refused answer must not stop the next authorize from
    // running.
    const auto vudiLink = signInLink();
    for (const QJsonObject& answer : answers) {
        vudi.on("POST", authorizePath, FakeReply::json(200, answer));
        const auto started = start(vudiLink->authorize(QStringLiteral("0.1.0")));
        ASSERT_TRUE(started->finish());
        EXPECT_EQ(hostErrorOf(*started),
                  HostError(QStringLiteral("bad_response"),
                            QStringLiteral("Vudi sent an unexpected sign-in answer.")))
            << QJsonDocument(answer).toJson().constData();
    }
}

TEST(VudiLink, TheStartBodyCutsTheHostNameAndSystemText)
{
    // startBody takes the host name and system text as arguments, so lengths that the test machine
    // does not have can be tried.
    const InstallationKey key;
    const QString longName(300, QLatin1Char('h'));
    const QString longSystem(200, QLatin1Char('o'));
    QJsonObject body = VudiLink::startBody(key, QStringLiteral("0.1.0"), longName, longSystem);
    EXPECT_EQ(body.value(QStringLiteral("hostname")).toString(), longName.left(255));
    EXPECT_EQ(body.value(QStringLiteral("os")).toString(), longSystem.left(128));
    EXPECT_EQ(body.value(QStringLiteral("installationKey")).toString(), key.publicKey());

    // A character of two UTF-16 units that would straddle the cut is left out whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The emoji takes UTF-16 units 254 and 255, counted from 0. A plain cut to 255 units would
    // keep its first half, so the result is 254 units long.
    const QString straddling = QString(254, QLatin1Char('a')) + emoji + QStringLiteral("b");
    body = VudiLink::startBody(key, QStringLiteral("0.1.0"), straddling, QStringLiteral("os"));
    EXPECT_EQ(body.value(QStringLiteral("hostname")).toString(), QString(254, QLatin1Char('a')));
    // One letter fewer and the emoji ends exactly at unit 255: it is kept whole and only the "b"
    // goes.
    const QString fitting = QString(253, QLatin1Char('a')) + emoji + QStringLiteral("b");
    body = VudiLink::startBody(key, QStringLiteral("0.1.0"), fitting, QStringLiteral("os"));
    EXPECT_EQ(body.value(QStringLiteral("hostname")).toString(),
              QString(253, QLatin1Char('a')) + emoji);
}

TEST_F(SignInTest, RedeemPollsOneIntervalAfterEachAnswerUntilTheTokensCome)
{
    int polls = 0;
    const QDateTime started = clock.wallTime();
    // Polls 1 to 3 are answered as pending and poll 4 brings the tokens. The first poll falls 5
    // seconds after the start, so its Date header puts the server 120 seconds ahead of the local
    // clock.
    vudi.on("POST", tokenPath, [&](const FakeRequest&) {
        ++polls;
        if (polls == 1)
            return pending().withHeader("Date", FakeReply::httpDate(started.addSecs(5 + 120)));
        return polls <= 3 ? pending() : FakeReply::json(200, issued());
    });
    const auto vudiLink = signInLink();
    const QString publicKey = vudiLink->state().key().publicKey();

    const auto redeemed = start(vudiLink->redeem(grant()));
    for (int poll = 1; poll <= 4; ++poll) {
        // Advancing is useful only once the next delay is registered. Without this wait the clock
        // could move while the previous answer is still being handled, and the new delay would
        // then start too late for this round.
        ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays() == QList{5000ms}; }))
            << "before poll " << poll;
        // No request goes out before the interval has passed, not even the first one.
        EXPECT_EQ(vudi.requests().size(), poll - 1);
        clock.advance(5s);
        ASSERT_TRUE(vudi.waitForRequests(poll));
    }
    ASSERT_TRUE(redeemed->finish());
    EXPECT_EQ(redeemed->result(),
              (HostState::Account{QStringLiteral("account-3"), QStringLiteral("ana@example.com"),
                                  QStringLiteral("Ana")}));

    const QList<FakeRequest> requests = vudi.requests();
    ASSERT_EQ(requests.size(), 4);
    for (const FakeRequest& request : requests) {
        // The polls are alike in body and are signed by the key the link had before redeem, which
        // stays the same throughout.
        EXPECT_EQ(request.json(), pollBody());
        EXPECT_TRUE(isSigned(request));
        EXPECT_TRUE(
            signatureVerifies(publicKey, QStringLiteral("POST"), tokenPath, deviceCode, request));
        EXPECT_FALSE(request.hasHeader("authorization"));
    }
    EXPECT_EQ(requests[0].header("x-velquarin-timestamp").toLongLong(),
              started.toSecsSinceEpoch() + 5);
    // The first answer said Vudi's clock was two minutes ahead.
    EXPECT_EQ(requests[1].header("x-velquarin-timestamp").toLongLong(),
              started.toSecsSinceEpoch() + 10 + 120);

    const HostState state = vudiLink->state();
    EXPECT_EQ(state.accessToken, QStringLiteral("access-9"));
    EXPECT_EQ(state.refreshToken, QStringLiteral("refresh-9"));
    // The two-minute correction applies to signed timestamps, not to the expiry, which is 900
    // seconds on the local clock.
    EXPECT_EQ(state.accessExpiresAt, clock.wallTime().addSecs(900));
    EXPECT_EQ(state.deviceId, QStringLiteral("device-7"));
    EXPECT_EQ(state.deviceName, QStringLiteral("Desk"));
    // The tokens are stored but not yet accepted: they go to the pending place, from which
    // loadPending gives back the same state, while host.json stays absent.
    EXPECT_FALSE(state.confirmedAt);
    EXPECT_TRUE(vudiLink->pending());
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host.json"))));
    EXPECT_EQ(awaitTask(HostPaths::loadPending(store)), state);
}

// One answer to the first poll, with the interval it was sent under and the wait expected after
// it.
struct IntervalRow
{
    const char* name;
    FakeReply answer;
    std::chrono::milliseconds interval;
    std::chrono::milliseconds next;
};

// GoogleTest finds this overload through the namespace of the row type and shows the row's name in
// place of its raw bytes.
void PrintTo(const IntervalRow& row, std::ostream* out)
{
    *out << row.name;
}

class PollIntervalTest : public SignInTest, public testing::WithParamInterface<IntervalRow>
{};

TEST_P(PollIntervalTest, GrowsAsVudiAsks)
{
    vudi.on("POST", tokenPath, GetParam().answer);
    const auto vudiLink = signInLink();
    const auto redeemed = redeemOnce(*vudiLink, grant(GetParam().interval));
    ASSERT_TRUE(vudi.waitForRequests(1));
    // The next wait shows up as a pending delay, so the new interval is read without letting it
    // pass. redeem must still be running, as none of these answers ends it.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays() == QList{GetParam().next}; }))
        << clock.pendingDelays().size();
    EXPECT_FALSE(redeemed->done);
}

// An answer with a status and no body, hence without an error code or message.
FakeReply bare(int status)
{
    FakeReply reply;
    reply.status = status;
    return reply;
}

// slow_down adds: 5 s become 10 s. A 5xx status doubles, with or without an error code: 20 s
// become 40 s, and 40 s would become 80 s but stop at 60 s.
INSTANTIATE_TEST_SUITE_P(
    VudiLink, PollIntervalTest,
    testing::Values(
        IntervalRow{"pending_keeps_it", pending(), 7s, 7s},
        IntervalRow{"slow_down_adds_five_seconds",
                    FakeReply::error(400, QStringLiteral("Slower."), QStringLiteral("slow_down")),
                    5s, 10s},
        IntervalRow{"unavailable_doubles_it", bare(503), 5s, 10s},
        IntervalRow{"unavailable_doubles_it_up_to_a_minute", bare(503), 40s, 60s},
        IntervalRow{"server_error_with_a_code_doubles_it",
                    FakeReply::error(500, QStringLiteral("Oops."), QStringLiteral("internal")), 20s,
                    40s}));

// An answer that ends redeem, with the exact error expected from it.
struct EndRow
{
    const char* name;
    FakeReply answer;
    HostError error;
};

void PrintTo(const EndRow& row, std::ostream* out)
{
    *out << row.name;
}

class RedeemEndTest : public SignInTest, public testing::WithParamInterface<EndRow>
{};

TEST_P(RedeemEndTest, EndsAtOnceWithVudisCode)
{
    vudi.on("POST", tokenPath, GetParam().answer);
    const auto vudiLink = signInLink();
    // Unlike an answer that lacks tokens, a refusal leaves the state as it was, including the
    // installation key.
    const HostState before = vudiLink->state();
    const auto redeemed = redeemOnce(*vudiLink, grant());
    ASSERT_TRUE(redeemed->finish());
    EXPECT_EQ(hostErrorOf(*redeemed), GetParam().error);
    EXPECT_EQ(vudi.requests().size(), 1);
    EXPECT_EQ(vudiLink->state(), before);
    EXPECT_TRUE(noStateFiles());
}

// Shows where the error's parts come from. Code and message are taken from the body when present;
// without a message the text names the status, and without a body the code is built from the
// status too, as in http_401.
INSTANTIATE_TEST_SUITE_P(
    VudiLink, RedeemEndTest,
    testing::Values(EndRow{"denied",
                           FakeReply::error(400, QStringLiteral("The request was denied."),
                                            QStringLiteral("access_denied")),
                           HostError(QStringLiteral("access_denied"),
                                     QStringLiteral("The request was denied."), 400)},
                    EndRow{"expired_at_vudi",
                           FakeReply::json(400, QJsonObject{{QStringLiteral("error"),
                                                             QStringLiteral("expired_token")}}),
                           HostError(QStringLiteral("expired_token"),
                                     QStringLiteral("Vudi answered 400."), 400)},
                    EndRow{"unauthorised_without_body", bare(401),
                           HostError(QStringLiteral("http_401"),
                                     QStringLiteral("Vudi answered 401."), 401)}));

TEST_F(SignInTest, AnExpiredGrantSendsNothingMore)
{
    // Made by the host itself, so it carries no HTTP status, unlike the expired_token that the
    // server sends with a 400.
    const HostError expired(QStringLiteral("expired_token"),
                            QStringLiteral("The sign-in code expired. Start again."));
    const auto vudiLink = signInLink();
    // A lifetime of zero is already over, so redeem ends before it starts a wait.
    const auto atOnce = start(vudiLink->redeem(grant(5s, 0s)));
    ASSERT_TRUE(atOnce->finish());
    EXPECT_EQ(hostErrorOf(*atOnce), expired);
    EXPECT_TRUE(clock.pendingDelays().isEmpty());

    vudi.on("POST", tokenPath, pending());
    // Expiry is looked at before a wait begins, not after it. At 5 s the grant of 8 s is still
    // good, so another wait starts and a second poll goes out at 10 s; after that answer the grant
    // counts as expired.
    const auto later = start(vudiLink->redeem(grant(5s, 8s)));
    for (int poll = 1; poll <= 2; ++poll) {
        ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays() == QList{5000ms}; }));
        clock.advance(5s);
        ASSERT_TRUE(vudi.waitForRequests(poll));
    }
    ASSERT_TRUE(later->finish());
    EXPECT_EQ(hostErrorOf(*later), expired);
    EXPECT_EQ(vudi.requests().size(), 2);
}

TEST_F(SignInTest, CancellingRedeemEndsItsWaitOrItsRequest)
{
    const auto vudiLink = signInLink();
    // Copies of a Cancellation share their state, so cancelling this one reaches the copy held by
    // redeem.
    const Cancellation whileWaiting;
    const auto waiting = start(vudiLink->redeem(grant(), whileWaiting));
    whileWaiting.cancel();
    ASSERT_TRUE(waiting->finish());
    EXPECT_TRUE((failedWith<HostState::Account, Cancelled>(*waiting)));
    // The delay must be gone from the clock as well, or a later advance would wake a task that has
    // ended.
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    EXPECT_TRUE(vudi.requests().isEmpty());

    // The answer is held back, so the request is certain to be still open when the cancellation
    // comes.
    vudi.on("POST", tokenPath, FakeReply::json(200, issued()).held());
    const Cancellation whileAsking;
    const auto asking = redeemOnce(*vudiLink, grant(), whileAsking);
    ASSERT_TRUE(vudi.waitForRequests(1));
    whileAsking.cancel();
    ASSERT_TRUE(asking->finish());
    EXPECT_TRUE((failedWith<HostState::Account, Cancelled>(*asking)));
    EXPECT_TRUE(vudiLink->state().accessToken.isEmpty());
}

TEST_F(SignInTest, AnswerWithoutARefreshTokenStartsOverWithANewKey)
{
    // The access token alone is not accepted. With no refresh token there is nothing to send to
    // the revoke address, but the state is still replaced by a fresh one.
    vudi.on("POST", tokenPath,
            FakeReply::json(
                200, QJsonObject{{QStringLiteral("access_token"), QStringLiteral("access-9")}}));
    const auto vudiLink = signInLink();
    const HostState before = vudiLink->state();
    const auto redeemed = redeemOnce(*vudiLink, grant());
    ASSERT_TRUE(redeemed->finish());
    EXPECT_EQ(hostErrorOf(*redeemed),
              HostError(QStringLiteral("bad_response"), QStringLiteral("Vudi sent no tokens.")));
    EXPECT_EQ(vudi.requests().size(), 1) << "nothing to revoke";
    const HostState after = vudiLink->state();
    EXPECT_NE(after.installationKey, before.installationKey);
    EXPECT_EQ(after, HostState(before.server, InstallationKey(after.installationKey)));
    EXPECT_TRUE(noStateFiles());
}

TEST_F(SignInTest, TokensThatCannotBeSavedAreRevoked)
{
    vudi.on("POST", tokenPath, FakeReply::json(200, issued()));
    vudi.on("POST", revokePath, bare(204));
    const auto vudiLink = signInLink();
    const HostState before = vudiLink->state();
    // Makes the store refuse writes, so the tokens arrive and then fail to be saved.
    store.writeFailure = 5;

    const auto redeemed = redeemOnce(*vudiLink, grant());
    ASSERT_TRUE(redeemed->finish());
    EXPECT_EQ(hostErrorOf(*redeemed).code(), QStringLiteral("keychain"));

    const QList<FakeRequest> revokes = vudi.requestsTo(revokePath);
    ASSERT_EQ(revokes.size(), 1);
    EXPECT_EQ(revokes[0].json(),
              QJsonObject({{QStringLiteral("refresh_token"), QStringLiteral("refresh-9")}}));
    // The revoke is signed with the key that received the tokens and bound to the refresh token.
    // It therefore has to be signed before the state is reset, since the reset replaces both.
    EXPECT_TRUE(signatureVerifies(before.key().publicKey(), QStringLiteral("POST"), revokePath,
                                  QStringLiteral("refresh-9"), revokes[0]));
    const HostState after = vudiLink->state();
    EXPECT_NE(after.installationKey, before.installationKey);
    EXPECT_TRUE(after.accessToken.isEmpty());
    EXPECT_TRUE(after.refreshToken.isEmpty());
    EXPECT_TRUE(noStateFiles());
}

// A name passed to confirm that should not lead to a rename request.
struct KeptNameRow
{
    const char* name;
    std::optional<QString> requested;
};

void PrintTo(const KeptNameRow& row, std::ostream* out)
{
    *out << row.name;
}

class ConfirmTest : public SignInTest, public testing::WithParamInterface<KeptNameRow>
{};

TEST_P(ConfirmTest, WithoutANewNameAcceptsWithoutAsking)
{
    const HostState waiting = awaitingAcceptance();
    // Saved as pending first, so the test can see confirm move the sign-in: afterwards load finds
    // it, and the pending file and pending secret are gone.
    awaitTask(HostPaths::save(store, waiting, true));
    const auto vudiLink = link(waiting, true);
    ASSERT_TRUE(vudiLink->pending());

    awaitTask(vudiLink->confirm(GetParam().requested));

    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_FALSE(vudiLink->pending());
    HostState expected = waiting;
    // Acceptance changes a single field, the time of confirmation.
    expected.confirmedAt = clock.wallTime();
    EXPECT_EQ(vudiLink->state(), expected);
    EXPECT_EQ(awaitTask(HostPaths::load(store)), expected);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host-pending.json"))));
    EXPECT_FALSE(awaitTask(Keychain::read(store, QStringLiteral("#pending"))));
}

// No name, an empty name and the name the device already has are treated alike.
INSTANTIATE_TEST_SUITE_P(VudiLink, ConfirmTest,
                         testing::Values(KeptNameRow{"no_name", std::nullopt},
                                         KeptNameRow{"empty_name", QString()},
                                         KeptNameRow{"same_name", QStringLiteral("Desk")}));

TEST_F(SignInTest, ConfirmRenamesTheDeviceWithTheAccessToken)
{
    // The name in the answer wins over the requested one. If it is missing or not text, the
    // requested name is kept.
    const std::pair<QJsonObject, QString> answers[] = {
        {{}, QStringLiteral("Studio")},
        {{{QStringLiteral("device"), QJsonObject{{QStringLiteral("name"), 3}}}},
         QStringLiteral("Studio")},
        {{{QStringLiteral("device"),
           QJsonObject{{QStringLiteral("name"), QStringLiteral("Studio (2)")}}}},
         QStringLiteral("Studio (2)")},
    };
    for (const auto& [answer, kept] : answers) {
        vudi.on("PATCH", renamePath, FakeReply::json(200, answer));
        // Each round needs a link that still waits for acceptance, because confirm ends that.
        const auto vudiLink = link(awaitingAcceptance(), true);
        awaitTask(vudiLink->confirm(QStringLiteral("Studio")));
        EXPECT_EQ(vudiLink->state().deviceName, kept);
        EXPECT_EQ(awaitTask(HostPaths::load(store))->deviceName, kept);
    }
    const QList<FakeRequest> renames = vudi.requestsTo(renamePath);
    ASSERT_EQ(renames.size(), 3);
    EXPECT_EQ(renames[0].method, "PATCH");
    // The rename is authorised by the access token alone; it has no signature headers, in contrast
    // to polling and revoking.
    EXPECT_EQ(renames[0].header("authorization"), "Bearer access-1");
    EXPECT_EQ(renames[0].json(), QJsonObject({{QStringLiteral("name"), QStringLiteral("Studio")}}));
    EXPECT_TRUE(carriesNoSignature(renames[0]));
}

TEST_F(SignInTest, ConfirmRefreshesAShortLivedTokenBeforeRenaming)
{
    vudi.on("POST", refreshPath, FakeReply::json(200, tokens("access-2", "refresh-2")));
    vudi.on("PATCH", renamePath, FakeReply::json(200, QJsonObject()));
    HostState waiting = awaitingAcceptance();
    // A minute of remaining life is short enough to bring a refresh first, while the 15 minutes
    // that signedIn gives by default are not. The rename must then use the new token, access-2,
    // and not the one it replaced.
    waiting.accessExpiresAt = clock.wallTime().addSecs(60);
    const auto vudiLink = link(waiting, true);
    awaitTask(vudiLink->confirm(QStringLiteral("Studio")));
    const QList<FakeRequest> requests = vudi.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, refreshPath);
    EXPECT_EQ(requests[1].header("authorization"), "Bearer access-2");
}

TEST_F(SignInTest, AFailedRenameLeavesTheSignInUnaccepted)
{
    vudi.on(
        "PATCH", renamePath,
        FakeReply::error(409, QStringLiteral("That name is taken."), QStringLiteral("conflict")));
    const HostState waiting = awaitingAcceptance();
    awaitTask(HostPaths::save(store, waiting, true));
    const auto vudiLink = link(waiting, true);
    const auto confirmed = start(vudiLink->confirm(QStringLiteral("Studio")));
    ASSERT_TRUE(confirmed->finish());
    EXPECT_EQ(hostErrorOf(*confirmed).code(), QStringLiteral("conflict"));
    // The rename comes before acceptance, so its failure changes neither the state nor the saved
    // pending copy, and the sign-in still waits to be confirmed.
    EXPECT_EQ(vudiLink->state(), waiting);
    EXPECT_TRUE(vudiLink->pending());
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host.json"))));
    EXPECT_EQ(awaitTask(HostPaths::loadPending(store)), waiting);
}

TEST_F(SignInTest, SignOutRevokesThenSavesAFreshState)
{
    vudi.on("POST", revokePath, bare(204));
    const HostState before = signedIn();
    // Saved as accepted, so that the test can see signOut remove both the state file and the
    // secret.
    awaitTask(HostPaths::save(store, before, false));
    const auto vudiLink = link(before, true);

    const SignOutResult result = awaitTask(vudiLink->signOut());

    EXPECT_TRUE(result.revoked);
    // local holds the error of the cleanup on this machine; empty means that it worked. It is
    // separate from revoked, which tells how the server's side went.
    EXPECT_FALSE(result.local);
    const QList<FakeRequest> requests = vudi.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, revokePath);
    EXPECT_EQ(requests[0].json(),
              QJsonObject({{QStringLiteral("refresh_token"), QStringLiteral("refresh-1")}}));
    // Needs the key from before signOut: the request is signed first and the key replaced
    // afterwards.
    EXPECT_TRUE(signatureVerifies(before.key().publicKey(), QStringLiteral("POST"), revokePath,
                                  QStringLiteral("refresh-1"), requests[0]));
    const HostState after = vudiLink->state();
    EXPECT_NE(after.installationKey, before.installationKey);
    EXPECT_EQ(after, HostState(before.server, InstallationKey(after.installationKey)));
    // The fresh state has no confirmedAt, yet the link does not turn pending, so the flag is not
    // simply derived from that field.
    EXPECT_FALSE(vudiLink->pending()) << "the flag stays as it was";
    EXPECT_TRUE(noStateFiles());
    EXPECT_FALSE(awaitTask(Keychain::read(store, QString())));
}

TEST_F(SignInTest, SignOutWithoutATokenSendsNothing)
{
    const auto vudiLink = signInLink();
    const SignOutResult result = awaitTask(vudiLink->signOut());
    // With no refresh token there is nothing left to revoke, which counts as success.
    EXPECT_TRUE(result.revoked);
    EXPECT_FALSE(result.local);
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(SignInTest, SignOutResetsEvenWhenVudiIsAwayOrTheSaveFails)
{
    // Listening on port 0 lets the system pick a free port. Once closed, nothing answers there and
    // the connection is refused. The port has to be read before closing.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    HostState away = signedIn();
    away.server = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    awaitTask(HostPaths::save(store, away, false));
    auto vudiLink = link(away, true);
    SignOutResult result = awaitTask(vudiLink->signOut());
    EXPECT_FALSE(result.revoked);
    EXPECT_FALSE(result.local);
    EXPECT_TRUE(vudiLink->state().refreshToken.isEmpty());
    EXPECT_TRUE(noStateFiles());

    // The second half fails on both sides: the server answers 500 and the store refuses to delete.
    // Both failures are reported in the result, and the state in memory is cleared all the same.
    vudi.on("POST", revokePath,
            FakeReply::error(500, QStringLiteral("Down."), QStringLiteral("internal")));
    awaitTask(HostPaths::save(store, signedIn(), false));
    vudiLink = link(signedIn(), true);
    store.removeFailure = 4;
    result = awaitTask(vudiLink->signOut());
    EXPECT_FALSE(result.revoked);
    ASSERT_TRUE(result.local);
    try {
        // An exception_ptr can be examined only by throwing it again. An error of another type
        // would leave this block and fail the test.
        std::rethrow_exception(result.local);
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("keychain_failed"));
    }
    EXPECT_TRUE(vudiLink->state().refreshToken.isEmpty());
    EXPECT_TRUE(vudiLink->state().deviceId.isEmpty());
}

TEST_F(SignInTest, DropPendingRevokesAHalfDoneSignInAndClearsItsFiles)
{
    vudi.on("POST", revokePath, bare(204));
    // The accepted sign-in is saved beside the pending one to show that dropPending leaves it
    // alone, both when nothing is pending and when something is.
    const HostState accepted = signedIn();
    awaitTask(HostPaths::save(store, accepted, false));

    awaitTask(VudiLink::dropPending(store, clock, vudi.clientTls()));
    EXPECT_TRUE(vudi.requests().isEmpty()) << "nothing pending";

    HostState halfDone = awaitingAcceptance();
    // Differs from the accepted state's refresh-1, so the signature check, which is bound to the
    // token, shows which of the two was revoked.
    halfDone.refreshToken = QStringLiteral("refresh-pending");
    awaitTask(HostPaths::save(store, halfDone, true));
    awaitTask(VudiLink::dropPending(store, clock, vudi.clientTls()));
    const QList<FakeRequest> revokes = vudi.requestsTo(revokePath);
    ASSERT_EQ(revokes.size(), 1);
    EXPECT_TRUE(signatureVerifies(halfDone.key().publicKey(), QStringLiteral("POST"), revokePath,
                                  QStringLiteral("refresh-pending"), revokes[0]));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host-pending.json"))));
    EXPECT_FALSE(awaitTask(Keychain::read(store, QStringLiteral("#pending"))));
    EXPECT_EQ(awaitTask(HostPaths::load(store)), accepted) << "the accepted sign-in stays";
}

TEST_F(SignInTest, DropPendingOnlyClearsWhatItCannotRevoke)
{
    // One state has no token to revoke, the other names a server that cannot be used. Neither may
    // keep dropPending from clearing up.
    HostState noToken = awaitingAcceptance();
    noToken.refreshToken.clear();
    HostState badAddress = awaitingAcceptance();
    badAddress.server = QStringLiteral("http://vudi.example.com");
    for (const HostState& halfDone : {noToken, badAddress}) {
        awaitTask(HostPaths::save(store, halfDone, true));
        // Makes sure the file was really written; otherwise its absence after dropPending would
        // prove nothing.
        ASSERT_TRUE(QFile::exists(home.file(QStringLiteral("host-pending.json"))));
        awaitTask(VudiLink::dropPending(store, clock, vudi.clientTls()));
        EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host-pending.json"))));
        EXPECT_FALSE(awaitTask(Keychain::read(store, QStringLiteral("#pending"))));
    }
    EXPECT_TRUE(vudi.requests().isEmpty());
}

} // namespace
