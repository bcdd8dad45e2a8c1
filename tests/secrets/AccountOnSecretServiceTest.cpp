/*
 * Follows one account through sign-in, relaunch and sign-out, with a fake server but the system's
 * secret store. Three Account objects are built in turn on the same services, each playing one
 * launch of the program, so what one finds on restoring is what an earlier one left in the shared
 * stores.
 */
#include "app/account/Account.h"
#include "app/account/Vault.h"
#include "app/workspace/Workspace.h"
#include "client/api/VudiAPI.h"
#include "tests/app/FakeSharedItems.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryPreferences.h"

#include <gmock/gmock.h>

// Runs against a real Secret Service on a private bus (see with-secret-service).
namespace {

// The login and the later question of who is signed in get this same answer, so both name user
// u-1.
QJsonObject userAnswer()
{
    return {{QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("u-1")}}}};
}

TEST(AccountOnSecretService, ASignInIsRestoredAtTheNextLaunchUntilSignedOut)
{
    FakeVudi server;
    server.on("POST", u"/api/auth/login",
              FakeReply::json(200, userAnswer())
                  .withHeader("Set-Cookie", "vc_session=real-store-cookie; Path=/; HttpOnly"));
    server.on("GET", u"/api/auth/me", FakeReply::json(200, userAnswer()));
    server.on("POST", u"/api/auth/logout", FakeReply::json(200, QJsonObject{}));
    FakeSharedItems shared;
    MemoryPreferences preferences;
    ManualClock clock;
    SessionConfiguration network;
    network.tls = server.clientTls();
    const AccountServices services{shared, preferences, SecretStore::system(), clock, network};

    Account first(services);
    awaitTask(first.restore(false));
    // With nothing saved yet, restoring ends without a workspace, so the one below comes from the
    // sign-in.
    ASSERT_EQ(first.workspace(), nullptr);
    first.setAddress(server.originText());
    awaitTask(first.signIn(QStringLiteral("ada@example.com"), QStringLiteral("long enough pw")));
    ASSERT_NE(first.workspace(), nullptr);
    ASSERT_TRUE(first.workspace()->drafts().storesDrafts());
    // Kept to show that the next launch takes up the same controller id and does not make a new
    // one.
    const QString client = first.workspace()->controller().id;

    Account relaunched(services);
    awaitTask(relaunched.restore(false));
    ASSERT_NE(relaunched.workspace(), nullptr);
    EXPECT_EQ(relaunched.workspace()->controller().id, client);
    // Only the cookie's value comes back, without its name or the Path and HttpOnly attributes.
    EXPECT_EQ(relaunched.workspace()->api().cookie(), QStringLiteral("real-store-cookie"));

    awaitTask(relaunched.logout(false));
    EXPECT_EQ(awaitTask(Vault::read(SecretStore::system())), std::nullopt);
    Account afterSignOut(services);
    awaitTask(afterSignOut.restore(false));
    EXPECT_EQ(afterSignOut.workspace(), nullptr);
    // Three restores ran but one request is allowed, so restoring with nothing saved must not ask
    // the server.
    EXPECT_EQ(server.requestsTo(u"/api/auth/me").size(), 1);
}

} // namespace
