#include "platform/SecretStoreError.h"
#include "platform/SystemSecretStore.h"
#include "tests/secrets/LoginKeyring.h"
#include "tests/secrets/SilentPrompter.h"
#include "tests/support/AwaitTask.h"

#include <gmock/gmock.h>

// Runs against a real Secret Service on a private bus (see with-secret-service), in a suite of
// its own: the prompt it leaves open stays with that keyring daemon.
namespace {

// A prompter that never answers must not hold the request, nor every request queued behind it,
// for ever: after the store's limit the item counts as locked.
TEST(UnansweredUnlockPrompt, EndsAsLockedOnceTheLimitPassed)
{
    SilentPrompter prompter;
    ASSERT_TRUE(prompter.registered());
    SystemSecretStore impatient(std::chrono::milliseconds(0));
    SecretStore& store = impatient;
    const QString service = QStringLiteral("com.velquarin.voda.prompt-test");
    awaitTask(store.write(service, QStringLiteral("kept"), "kept secret"));
    LoginKeyring::lock();

    bool locked = false;
    try {
        awaitTask(store.read(service, QStringLiteral("kept"), SecretStore::Unlock::ask));
    } catch (const SecretStoreError& error) {
        locked = error.locked();
    }
    EXPECT_TRUE(locked);
    EXPECT_TRUE(waitUntil([&] { return prompter.asked() == 1; }));
    // Queued after the prompt was given up on, this one asks no one and gets the same answer.
    locked = false;
    try {
        awaitTask(store.read(service, QStringLiteral("kept"), SecretStore::Unlock::never));
    } catch (const SecretStoreError& error) {
        locked = error.locked();
    }
    EXPECT_TRUE(locked);
}

} // namespace
