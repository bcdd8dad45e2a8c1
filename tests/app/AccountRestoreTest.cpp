/*
 * Checks how Account brings back a saved sign-in at launch. Typically a test fills the in-memory
 * store, sets the server's answer for `/api/auth/me`, awaits `restore`, then compares things that
 * have to agree: the account's state, what the store still holds, and what the shared items were
 * told. A good answer opens a workspace, a refused session clears the store and returns to the
 * form, and other failures set a stalled text while keeping the sign-in for a retry.
 * `restore(false)` is the launch, which takes effect once; `restore(true)` is the retry.
 */
#include "app/workspace/Workspace.h"
#include "client/api/Origin.h"
#include "client/api/VudiAPI.h"
#include "client/conversation/Controller.h"
#include "tests/app/AccountFixture.h"

#include <QJsonDocument>
#include <qt6keychain/keychain.h>

namespace {

QString chatId()
{
    return QStringLiteral("6A1D7C1E-58E4-4B7C-9A57-0E1C4A2B3D4F");
}

// A snapshot is tied to an origin, a user and a client. The user is fixed here, so a test makes a
// snapshot foreign by changing one of the other two.
DraftSnapshot draftsOf(const QString& origin, const QString& client)
{
    PromptDraft draft;
    draft.updateText(QStringLiteral("unsent words"), std::nullopt);
    return DraftSnapshot(Origin(origin), AccountFixture::userId(), client, {{chatId(), draft}});
}

using AccountRestoreTest = AccountFixture;

TEST_F(AccountRestoreTest, RestoresTheSavedSignInWithItsDrafts)
{
    storeSignIn(saved());
    // Origin and client equal those of the saved sign-in, which is what lets the drafts be
    // adopted; the next test changes the client alone.
    secrets.items[draftsItem()] = draftsOf(saved().origin, clientId()).encoded();
    server.on("GET", u"/api/auth/me", FakeReply::json(200, userAnswer()));
    Account account(services());

    awaitTask(account.restore(false));

    Workspace* workspace = account.workspace();
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(account.address(), server.originText());
    EXPECT_FALSE(account.loading());
    EXPECT_EQ(account.stalled(), std::nullopt);
    EXPECT_EQ(workspace->account().id(), userId());
    EXPECT_EQ(workspace->controller(), Controller::application(clientId()));
    EXPECT_EQ(workspace->api().cookie(), QStringLiteral("saved-cookie"));
    // The 20-second limit belongs to the check alone.
    EXPECT_EQ(workspace->api().configuration().resourceTimeout, std::nullopt);
    EXPECT_TRUE(workspace->signedIn());
    ASSERT_EQ(workspace->drafts().entries().size(), 1);
    EXPECT_EQ(workspace->drafts().entries().value(chatId()).text, QStringLiteral("unsent words"));
    EXPECT_TRUE(workspace->drafts().keepsText());
    EXPECT_TRUE(workspace->drafts().storesDrafts());
    EXPECT_EQ(shared.attached, QList<const Workspace*>{workspace});
    EXPECT_FALSE(shared.restoringNow);

    const QList<FakeRequest> checks = server.requestsTo(u"/api/auth/me");
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks.first().header("cookie"), QByteArray("vc_session=saved-cookie"));
}

TEST_F(AccountRestoreTest, IgnoresDraftsOfAnotherClient)
{
    storeSignIn(saved());
    secrets.items[draftsItem()] =
        draftsOf(saved().origin, QStringLiteral("11111111-2222-4333-8444-555555555555")).encoded();
    server.on("GET", u"/api/auth/me", FakeReply::json(200, userAnswer()));
    Account account(services());

    awaitTask(account.restore(false));

    ASSERT_NE(account.workspace(), nullptr);
    EXPECT_TRUE(account.workspace()->drafts().entries().isEmpty());
    EXPECT_FALSE(account.workspace()->drafts().keepsText());
    EXPECT_TRUE(account.workspace()->drafts().storesDrafts());
}

TEST_F(AccountRestoreTest, RunsOnceAndNeverOverlaps)
{
    storeSignIn(saved());
    // Holding the answer keeps the first restore suspended in its check, so the calls below
    // overlap it.
    server.on("GET", u"/api/auth/me", FakeReply::json(200, userAnswer()).held());
    Account account(services());

    QCoro::Task<void> launch = account.restore(false);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(account.loading());
    EXPECT_TRUE(shared.restoringNow);
    // Both have to return at once, even the retry: if either waited for a check, it would wait on
    // the held answer, which is released only afterwards.
    awaitTask(account.restore(false));
    awaitTask(account.restore(true));
    server.release(u"/api/auth/me");
    awaitTask(std::move(launch));
    ASSERT_NE(account.workspace(), nullptr);

    // With a workspace open even a retry does nothing. Five calls in all lead to one request and
    // one attached workspace.
    awaitTask(account.restore(true));
    awaitTask(account.restore(false));
    EXPECT_EQ(server.requestsTo(u"/api/auth/me").size(), 1);
    EXPECT_EQ(shared.attached.size(), 1);
}

TEST_F(AccountRestoreTest, WithoutASavedSignInShowsTheForm)
{
    Account account(services());
    // Loading is true from construction on, so it is up to restore to end it even when nothing was
    // saved.
    EXPECT_TRUE(account.loading());

    awaitTask(account.restore(false));

    EXPECT_FALSE(account.loading());
    EXPECT_EQ(account.workspace(), nullptr);
    EXPECT_EQ(account.stalled(), std::nullopt);
    EXPECT_EQ(account.message(), std::nullopt);
    EXPECT_EQ(account.address(), Account::defaultAddress());
    EXPECT_FALSE(shared.restoringNow);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AccountRestoreTest, RejectedSessionIsForgottenAndShowsTheServersMessage)
{
    storeSignIn(saved());
    secrets.items[draftsItem()] = draftsOf(saved().origin, clientId()).encoded();
    server.on("GET", u"/api/auth/me",
              FakeReply::error(401, QStringLiteral("Your session ended on the server."),
                               QStringLiteral("unauthorized")));
    Account account(services());

    awaitTask(account.restore(false));

    EXPECT_EQ(account.workspace(), nullptr);
    EXPECT_EQ(account.message(), QStringLiteral("Your session ended on the server."));
    EXPECT_EQ(account.stalled(), std::nullopt);
    EXPECT_FALSE(account.loading());
    // A 401 means the session is gone for good, so both the sign-in and the drafts leave the
    // store. The stalled cases below keep their sign-in.
    EXPECT_TRUE(secrets.items.empty());
    // Shared items wait for the same account's next sign-in.
    EXPECT_EQ(shared.signOuts, QList<bool>{true});
    EXPECT_FALSE(shared.restoringNow);
    EXPECT_EQ(server.requestsTo(u"/api/auth/logout").size(), 0);
}

// One failure and the text it has to produce. The rows are filled by position, so the order of the
// members has to match them.
struct StalledRow
{
    const char* name;
    enum Setup
    {
        serverError,
        noUserId,
        emptyUserId,
        unreachable,
        hung,
        locked,
        badOrigin
    } setup;
    // Empty: the platform's own sentence, which only has to be there.
    const char* stalled;
};

// GoogleTest finds this by the type's namespace and prints the row's name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const StalledRow& row, std::ostream* out)
{
    *out << row.name;
}

// WithParamInterface adds GetParam without a second testing::Test base, which the fixture already
// has; TestWithParam would clash with it.
class AccountRestoreStalls : public AccountFixture, public testing::WithParamInterface<StalledRow>
{};

TEST_P(AccountRestoreStalls, KeepsTheSavedSignInAndShowsTheRetryState)
{
    const StalledRow& row = GetParam();
    // A row may alter this copy before it is stored; the comparison at the end uses the same copy,
    // so it expects the altered origin.
    Credentials credentials = saved();
    std::chrono::milliseconds probeLimit = std::chrono::seconds(20);
    switch (row.setup) {
    case StalledRow::serverError:
        server.on("GET", u"/api/auth/me",
                  FakeReply::error(503, QStringLiteral("Vudi is restarting."),
                                   QStringLiteral("unavailable")));
        break;
    case StalledRow::noUserId:
        server.on("GET", u"/api/auth/me", FakeReply::json(200, QJsonObject{}));
        break;
    case StalledRow::emptyUserId:
        server.on("GET", u"/api/auth/me", FakeReply::json(200, userAnswer(QString())));
        break;
    case StalledRow::unreachable: {
        // This server is gone again at the closing brace, before the restore runs, which leaves a
        // well-formed address with nobody behind it.
        const FakeVudi gone;
        credentials.origin = gone.originText();
        break;
    }
    case StalledRow::hung:
        probeLimit = std::chrono::milliseconds(200);
        server.on("GET", u"/api/auth/me", FakeReply::json(200, userAnswer()).held());
        break;
    case StalledRow::locked:
        // Only reads through the store fail. storeSignIn and storedSignIn reach into its items
        // directly, so they still work while it is locked.
        secrets.readFailure = QKeychain::AccessDenied;
        break;
    case StalledRow::badOrigin:
        credentials.origin = QStringLiteral("http://vudi.example.com");
        break;
    }
    storeSignIn(credentials);
    Account account(services(probeLimit));

    awaitTask(account.restore(false));

    ASSERT_TRUE(account.stalled().has_value());
    // An empty text has a zero as its first character, which picks the weaker check that some
    // sentence is there.
    if (*row.stalled)
        EXPECT_EQ(*account.stalled(), QString::fromUtf8(row.stalled));
    else
        EXPECT_FALSE(account.stalled()->isEmpty());
    EXPECT_EQ(account.workspace(), nullptr);
    EXPECT_EQ(account.message(), std::nullopt);
    EXPECT_FALSE(account.loading());
    // Files opened meanwhile still belong to the saved sign-in.
    EXPECT_TRUE(shared.restoringNow);
    EXPECT_TRUE(shared.signOuts.isEmpty());
    EXPECT_EQ(storedSignIn(), credentials);
    server.releaseAll();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, AccountRestoreStalls,
    testing::Values(
        StalledRow{"server error", StalledRow::serverError, "Vudi is restarting."},
        StalledRow{"answer without user", StalledRow::noUserId,
                   "Account information is unavailable."},
        StalledRow{"empty user id", StalledRow::emptyUserId, "Account information is unavailable."},
        StalledRow{"server unreachable", StalledRow::unreachable, ""},
        StalledRow{"no answer in time", StalledRow::hung, "The request timed out."},
        StalledRow{"locked store", StalledRow::locked, "Unlock this device to open your account."},
        StalledRow{"saved origin no longer valid", StalledRow::badOrigin,
                   "Enter the HTTPS address of your Velquarin server without a path."}),
    [](const testing::TestParamInfo<StalledRow>& info) {
        // GoogleTest allows only letters, digits and underscores in these names: `no answer in
        // time` becomes `no_answer_in_time`.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The keyring stays locked at launch: the retry state names the person's server, and signing
// in again while it stays locked keeps the saved sign-in and its drafts for a later launch.
TEST_F(AccountRestoreTest, ALockedKeyringNamesTheSavedServerAndLosesNothing)
{
    {
        // The first account signs in through the working store, so the saved item is one that
        // Account wrote itself. It is gone before the second account starts.
        Account earlier(services());
        awaitTask(earlier.restore(false));
        signIn(earlier);
    }
    const std::optional<Credentials> kept = storedSignIn();
    ASSERT_TRUE(kept);
    const QByteArray drafts =
        DraftSnapshot(Origin(kept->origin), userId(), kept->client, {}).encoded();
    secrets.items[draftsItem()] = drafts;
    // Copied before the failures are set, so the last comparison shows that neither the sign-in
    // nor the drafts changed.
    const auto before = secrets.items;
    secrets.readFailure = QKeychain::AccessDenied;
    secrets.writeFailure = QKeychain::AccessDenied;
    secrets.removeFailure = QKeychain::AccessDenied;

    Account account(services());
    awaitTask(account.restore(false));
    EXPECT_EQ(account.stalled(), QStringLiteral("Unlock this device to open your account."));
    EXPECT_EQ(account.address(), server.originText());
    ASSERT_FALSE(secrets.reads.empty());
    EXPECT_EQ(secrets.reads.back(), SecretStore::Unlock::ask);

    account.setStalled(std::nullopt);
    signIn(account);
    EXPECT_EQ(account.workspace()->alerts().error(),
              QStringLiteral("The keyring is unavailable for this build. You can continue, but "
                             "will need to sign in again on launch."));
    EXPECT_EQ(secrets.items, before);
}

TEST_F(AccountRestoreTest, RetryAfterAFailureSignsIn)
{
    storeSignIn(saved());
    server.on("GET", u"/api/auth/me",
              FakeReply::error(502, QStringLiteral("Bad gateway."), QString()));
    Account account(services());
    awaitTask(account.restore(false));
    ASSERT_EQ(account.stalled(), QStringLiteral("Bad gateway."));

    // The launch restore does not run twice; only a retry does.
    awaitTask(account.restore(false));
    EXPECT_EQ(server.requestsTo(u"/api/auth/me").size(), 1);

    server.on("GET", u"/api/auth/me", FakeReply::json(200, userAnswer()));
    awaitTask(account.restore(true));
    EXPECT_NE(account.workspace(), nullptr);
    EXPECT_EQ(account.stalled(), std::nullopt);
    EXPECT_FALSE(shared.restoringNow);
}

TEST_F(AccountRestoreTest, AnAccountClosedDuringTheCheckIsLeftAlone)
{
    storeSignIn(saved());
    server.on("GET", u"/api/auth/me", FakeReply::json(200, userAnswer()).held());
    auto account = std::make_unique<Account>(services());
    QCoro::Task<void> launch = account->restore(false);
    ASSERT_TRUE(server.waitForRequests(1));

    // The order matters: the account goes while its restore is still suspended, and the answer
    // comes after. The resumed task then has to end without attaching a workspace or touching the
    // saved sign-in.
    account.reset();
    server.releaseAll();
    awaitTask(std::move(launch));
    EXPECT_TRUE(shared.attached.isEmpty());
    EXPECT_EQ(storedSignIn(), saved());
}

} // namespace
