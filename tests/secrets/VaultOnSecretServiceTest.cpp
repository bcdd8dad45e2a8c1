/*
 * Checks that the vault's sign-in and drafts survive a round trip through the real keyring and
 * that clearing removes both.
 */
#include "app/account/Vault.h"
#include "client/api/Origin.h"
#include "platform/SecretStore.h"
#include "tests/support/AwaitTask.h"

#include <gmock/gmock.h>

// Runs against a real Secret Service on a private bus (see with-secret-service).
namespace {

TEST(VaultOnSecretService, KeepsTheSignInAndDraftsAcrossReads)
{
    SecretStore& store = SecretStore::system();
    const Credentials saved{QStringLiteral("https://vudi.example.com:8443"),
                            QStringLiteral("cookie-value"),
                            QStringLiteral("0B6F7D3E-1C2A-4F5B-9D8E-7A6B5C4D3E2F")};
    // Built from the origin and client of the saved sign-in, so both records belong to the same
    // account.
    const DraftSnapshot drafts(Origin(saved.origin), QStringLiteral("u1"), saved.client, {});

    ASSERT_TRUE(awaitTask(Vault::save(store, saved)));
    ASSERT_TRUE(awaitTask(Vault::writeDrafts(store, drafts)));
    EXPECT_EQ(awaitTask(Vault::read(store)), saved);
    EXPECT_EQ(awaitTask(Vault::savedDrafts(store)), drafts);

    // One call must remove both records; each is read again, since a leftover draft would not show
    // in the sign-in.
    awaitTask(Vault::clear(store));
    EXPECT_EQ(awaitTask(Vault::read(store)), std::nullopt);
    EXPECT_EQ(awaitTask(Vault::savedDrafts(store)), std::nullopt);
}

} // namespace
