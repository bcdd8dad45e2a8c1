/*
 * Checks how Vault keeps a sign-in and its text drafts, with a MemorySecretStore in place of the
 * system keyring. Both records share one service name and differ by key, so a test can fill or
 * inspect `items` directly as well as through Vault. Failures are set on the store as QKeychain
 * error codes before the call under test. Each Vault task is run to its end with awaitTask, so the
 * store can be checked right after it.
 */
#include "app/account/Vault.h"
#include "client/api/Origin.h"
#include "client/api/VudiError.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/support/AwaitTask.h"

#include <gmock/gmock.h>
#include <qt6keychain/keychain.h>

namespace {

const MemorySecretStore::Key signIn{Vault::service(), QStringLiteral("active")};
const MemorySecretStore::Key drafts{Vault::service(), QStringLiteral("text-drafts")};

Credentials credentials()
{
    return {QStringLiteral("https://vudi.example.com"), QStringLiteral("cookie-value"),
            QStringLiteral("0B6F7D3E-1C2A-4F5B-9D8E-7A6B5C4D3E2F")};
}

// Shares its origin and client with credentials() and holds no entries: the tests only need a
// record that exists and compares equal when read back.
DraftSnapshot snapshot()
{
    return DraftSnapshot(Origin(QStringLiteral("https://vudi.example.com")), QStringLiteral("u1"),
                         credentials().client, {});
}

TEST(Vault, SavingASignInDropsTheSavedDraftsAndReadsBack)
{
    MemorySecretStore store;
    ASSERT_TRUE(awaitTask(Vault::writeDrafts(store, snapshot())));
    ASSERT_TRUE(store.items.contains(drafts));

    EXPECT_TRUE(awaitTask(Vault::save(store, credentials())));
    EXPECT_FALSE(store.items.contains(drafts));
    EXPECT_EQ(awaitTask(Vault::read(store)), credentials());

    awaitTask(Vault::clear(store));
    EXPECT_TRUE(store.items.empty());
    // The second clear finds nothing to remove, and the read after it still gives no value.
    awaitTask(Vault::clear(store));
    EXPECT_EQ(awaitTask(Vault::read(store)), std::nullopt);
}

// A locked keyring that stays locked refuses the new sign-in; what was saved stays, drafts too.
TEST(Vault, ARefusedSaveKeepsTheSavedSignInAndItsDrafts)
{
    MemorySecretStore store;
    store.items[signIn] = credentials().encoded();
    store.items[drafts] = snapshot().encoded();
    const auto before = store.items;
    // Both writing and removing are refused, so the save cannot get through whichever of the two
    // it tries first.
    store.writeFailure = QKeychain::AccessDenied;
    store.removeFailure = QKeychain::AccessDenied;

    Credentials next = credentials();
    next.token = QStringLiteral("new-cookie");
    EXPECT_FALSE(awaitTask(Vault::save(store, next)));
    EXPECT_EQ(store.items, before);
}

TEST(Vault, DraftsAreStoredReplacedAndDeleted)
{
    MemorySecretStore store;
    // Deleting drafts that were not stored counts as success.
    EXPECT_TRUE(awaitTask(Vault::writeDrafts(store, std::nullopt)));
    EXPECT_TRUE(awaitTask(Vault::writeDrafts(store, snapshot())));
    EXPECT_EQ(awaitTask(Vault::savedDrafts(store)), snapshot());
    EXPECT_TRUE(awaitTask(Vault::writeDrafts(store, std::nullopt)));
    EXPECT_EQ(awaitTask(Vault::savedDrafts(store)), std::nullopt);

    store.writeFailure = QKeychain::OtherError;
    EXPECT_FALSE(awaitTask(Vault::writeDrafts(store, snapshot())));
    EXPECT_FALSE(awaitTask(Vault::save(store, credentials())));
}

TEST(Vault, AnUnreadableSignInCountsAsNone)
{
    MemorySecretStore store;
    // In turn: the client is missing, the client is a number, the JSON is not an object, the text
    // is not JSON.
    for (const char* json :
         {R"({"origin":"https://a.example","token":"t"})",
          R"({"origin":"https://a.example","token":"t","client":7})", "[]", "not json"}) {
        store.items[signIn] = QByteArray(json);
        EXPECT_EQ(awaitTask(Vault::read(store)), std::nullopt) << json;
    }
}

TEST(Vault, ALockedStoreAsksToUnlockForTheSignInOnly)
{
    MemorySecretStore store;
    store.items[signIn] = credentials().encoded();
    store.items[drafts] = snapshot().encoded();
    store.readFailure = QKeychain::AccessDenied;
    try {
        awaitTask(Vault::read(store));
        FAIL() << "a locked store was read";
    } catch (const VudiError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Unlock this device to open your account."));
        EXPECT_EQ(error.status(), 0);
    }
    // The same refusal gives no drafts here instead of an exception, so a caller of savedDrafts()
    // needs no unlock handling.
    EXPECT_EQ(awaitTask(Vault::savedDrafts(store)), std::nullopt);

    // Only AccessDenied asks to unlock. Another read error counts as no sign-in, even though the
    // item is still stored.
    store.readFailure = QKeychain::OtherError;
    EXPECT_EQ(awaitTask(Vault::read(store)), std::nullopt);
}

} // namespace
