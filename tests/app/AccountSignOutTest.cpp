/*
 * Checks how a session ends, by the user's sign-out or by an expiry, and that the end of one
 * session cannot disturb the next. Sign-out is a coroutine: it drops the workspace at once, then
 * finishes its work with the server and the keyring. Tests therefore keep the returned task, act
 * or compare while it is under way, and await it last. Held server replies and a keyring store
 * with a gate pause the work at a chosen point, so that a new sign-in can come in between.
 */
#include "app/workspace/Workspace.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"
#include "client/async/Wakeup.h"
#include "tests/app/AccountFixture.h"

namespace {

using AccountSignOutTest = AccountFixture;

// Builds the error without throwing it, in the form that alerts().report() takes; the tests use it
// to make a session expire.
std::exception_ptr unauthorized()
{
    return std::make_exception_ptr(
        VudiError(QStringLiteral("Sign in again."), 401, QStringLiteral("unauthorized")));
}

// Whether the client was closed: a closed client refuses every request.
bool closed(VudiAPI& api)
{
    // Cancelled is the sign of a closed client. A reply or any other error means that the request
    // was still tried, so the client counts as open.
    try {
        awaitTask(api.call(QStringLiteral("/api/chats"), QStringLiteral("GET")));
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
    }
    return false;
}

// The receipt is handed over at sign-in, and the body is the exact JSON that the sign-out must
// then send.
struct SignOutRow
{
    const char* name;
    const char* receipt;
    QJsonObject body;
};

void PrintTo(const SignOutRow& row, std::ostream* out)
{
    *out << row.name;
}

class AccountSignOutTells : public AccountFixture, public testing::WithParamInterface<SignOutRow>
{};

TEST_P(AccountSignOutTells, TheServerWithTheReceiptAndForgetsTheSignIn)
{
    server.on("POST", u"/api/auth/logout", FakeReply::json(200, QJsonObject{}));
    Account account(services());
    signIn(account, QString::fromUtf8(GetParam().receipt));
    // The QPointer turns null when the workspace is destroyed, while the shared pointer keeps the
    // client alive, so that closed() can still ask it afterwards.
    const QPointer<Workspace> workspace = account.workspace();
    const std::shared_ptr<VudiAPI> api = workspace->sharedApi();

    // A QCoro task runs at once up to its first suspension. The next two checks thus see the
    // account already signed out before the sign-out has been awaited.
    QCoro::Task<void> ending = account.logout(false);
    EXPECT_EQ(account.workspace(), nullptr);
    EXPECT_FALSE(workspace->signedIn());
    awaitTask(std::move(ending));

    const QList<FakeRequest> logouts = server.requestsTo(u"/api/auth/logout");
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_EQ(logouts.first().json(), GetParam().body);
    // The request still carries the session's cookie, although the account has let go of the
    // workspace by then.
    EXPECT_EQ(logouts.first().header("cookie"), "vc_session=" + cookie().toUtf8());
    EXPECT_TRUE(secrets.items.empty());
    EXPECT_EQ(shared.signOuts, QList<bool>{false});
    EXPECT_EQ(account.message(), std::nullopt);
    EXPECT_TRUE(closed(*api));
    // The workspace may outlive the sign-out task for a moment, so its destruction is waited for.
    EXPECT_TRUE(waitUntil([&] { return workspace.isNull(); }));

    // Nothing is left to end.
    awaitTask(account.logout(false));
    // Still the one request from before: a second sign-out has no session to tell the server
    // about.
    EXPECT_EQ(server.requestsTo(u"/api/auth/logout").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Receipts, AccountSignOutTells,
                         testing::Values(SignOutRow{"without_receipt", "", QJsonObject{}},
                                         SignOutRow{"with_receipt", "r-77",
                                                    QJsonObject{{QStringLiteral("logoutReceipt"),
                                                                 QStringLiteral("r-77")}}}),
                         [](const testing::TestParamInfo<SignOutRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(AccountSignOutTest, AnUnconfirmedSignOutSaysSoWhileStillSignedOut)
{
    server.on("POST", u"/api/auth/logout",
              FakeReply::error(500, QStringLiteral("Internal error."), QString()));
    Account account(services());
    signIn(account);

    awaitTask(account.logout(false));

    EXPECT_EQ(account.message(),
              QStringLiteral("Signed out here. The server could not confirm sign-out."));
    EXPECT_EQ(account.workspace(), nullptr);
}

// The late failure belongs to the old session. Showing it would tell a person who has just signed
// in again that they are signed out.
TEST_F(AccountSignOutTest, AnUnconfirmedSignOutStaysQuietAfterANewSignIn)
{
    server.on("POST", u"/api/auth/logout",
              FakeReply::error(500, QStringLiteral("Internal error."), QString()).held());
    Account account(services());
    signIn(account);

    QCoro::Task<void> ending = account.logout(false);
    // Waits until the sign-out request has reached the server, so that the new sign-in really
    // falls between request and reply.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    signIn(account);
    server.release(u"/api/auth/logout");
    awaitTask(std::move(ending));

    EXPECT_EQ(account.message(), std::nullopt);
    ASSERT_NE(account.workspace(), nullptr);
    EXPECT_TRUE(account.workspace()->signedIn());
    EXPECT_TRUE(storedSignIn().has_value());
}

TEST_F(AccountSignOutTest, ExpiryEndsTheSessionWithoutTheServer)
{
    Account account(services());
    signIn(account, QStringLiteral("r-1"));
    const QPointer<Workspace> workspace = account.workspace();
    const std::shared_ptr<VudiAPI> api = workspace->sharedApi();

    // The report takes effect before it returns: the workspace is gone on the next line, with
    // nothing awaited.
    workspace->alerts().report(unauthorized());

    EXPECT_EQ(account.workspace(), nullptr);
    EXPECT_FALSE(workspace->signedIn());
    EXPECT_EQ(account.message(), QStringLiteral("Your session expired. Sign in again."));
    EXPECT_TRUE(closed(*api));
    // The keyring entries are removed after the report has returned, so this has to wait.
    EXPECT_TRUE(waitUntil([&] { return secrets.items.empty(); }));
    EXPECT_EQ(shared.signOuts, QList<bool>{true});
    // The sign-in had a receipt, yet no sign-out is sent, as the server has already refused the
    // session.
    EXPECT_TRUE(server.requestsTo(u"/api/auth/logout").isEmpty());
}

// Holds writes of the drafts until the test opens the gate, as a busy keyring would.
class GatedSecretStore final : public SecretStore
{
public:
    // Keeps a reference, so the inner store must outlive this one.
    explicit GatedSecretStore(SecretStore& inner) : m_inner(inner) {}

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account,
                                                Unlock unlock) override
    {
        return m_inner.read(std::move(service), std::move(account), unlock);
    }
    QCoro::Task<void> write(QString service, QString account, QByteArray secret,
                            QString label) override
    {
        // Holds back the drafts alone; saving a sign-in passes through even while the gate is
        // closed, which lets a test sign in again meanwhile.
        if (closed && account == QStringLiteral("text-drafts")) {
            // The local copy keeps the wakeup alive for as long as this coroutine is suspended on
            // it.
            const std::shared_ptr<Wakeup> waiting = gate;
            co_await waiting->wait();
        }
        // The arguments were taken by value and so live in the coroutine's frame; references could
        // be dangling after the wait.
        co_await m_inner.write(std::move(service), std::move(account), std::move(secret),
                               std::move(label));
    }
    QCoro::Task<void> remove(QString service, QString account) override
    {
        return m_inner.remove(std::move(service), std::move(account));
    }
    QCoro::Task<void> unlocked(QString service, QString account, Cancellation cancellation) override
    {
        return m_inner.unlocked(std::move(service), std::move(account), std::move(cancellation));
    }

    bool closed = false;
    std::shared_ptr<Wakeup> gate = std::make_shared<Wakeup>();

private:
    SecretStore& m_inner;
};

TEST_F(AccountSignOutTest, ARetiredWorkspaceCannotEndTheNextSession)
{
    server.on("POST", u"/api/auth/logout", FakeReply::json(200, QJsonObject{}));
    GatedSecretStore gated(secrets);
    // Built by hand instead of with services(), to put the gated store in the keyring's place. The
    // store is declared first and so outlives the account.
    Account account(AccountServices{shared, preferences, gated, clock, network()});
    signIn(account);
    const QPointer<Workspace> retired = account.workspace();
    // A drafts write under way keeps the retired workspace alive past the next sign-in.
    gated.closed = true;
    retired->drafts().keep(true);
    QCoro::Task<void> ending = account.logout(false);
    signIn(account);
    ASSERT_FALSE(retired.isNull());

    // An error that arrives late from the retired workspace must not be taken for the expiry of
    // the current session.
    retired->alerts().report(unauthorized());

    EXPECT_FALSE(retired->signedIn());
    ASSERT_NE(account.workspace(), nullptr);
    EXPECT_TRUE(account.workspace()->signedIn());
    EXPECT_EQ(account.message(), std::nullopt);
    // A single false: the user's sign-out was passed on, and the late 401 added no expiry.
    EXPECT_EQ(shared.signOuts, QList<bool>{false});

    // The sign-out ends after the new sign-in was saved, and leaves it saved.
    const QString client = account.workspace()->controller().id;
    // Lets the drafts write finish, and with it the sign-out that was waiting for it.
    gated.gate->fire();
    awaitTask(std::move(ending));
    ASSERT_TRUE(storedSignIn().has_value());
    // The client id tells the two sign-ins apart, so this shows that the old sign-out did not
    // remove the newer credentials.
    EXPECT_EQ(storedSignIn()->client, client);
}

TEST_F(AccountSignOutTest, ADraftsWriteUnderWayCannotOutliveTheSignOut)
{
    server.on("POST", u"/api/auth/logout", FakeReply::json(200, QJsonObject{}));
    GatedSecretStore gated(secrets);
    Account account(AccountServices{shared, preferences, gated, clock, network()});
    signIn(account);
    gated.closed = true;
    account.workspace()->drafts().keep(true);

    QCoro::Task<void> ending = account.logout(false);
    // The sign-out has to wait for the drafts write. If it cleared the keyring first, the write
    // would finish later and put the drafts back.
    EXPECT_FALSE(ending.isReady());
    gated.gate->fire();
    awaitTask(std::move(ending));

    EXPECT_TRUE(secrets.items.empty());
    EXPECT_EQ(server.requestsTo(u"/api/auth/logout").size(), 1);
}

} // namespace
