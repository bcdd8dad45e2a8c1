/*
 * Exercises the system's secret store from single items up to the host state that HostPaths saves
 * through it. Each call is a coroutine that awaitTask runs to its end, so a plain sequence of
 * lines is a sequence of finished requests. The keyring is shared and outlives a test: a test
 * writes the items it relies on, and one that locks the keyring unlocks it again at its end.
 * Missing items come back as nullopt, while a locked keyring comes back as an exception, and many
 * of the checks turn on that difference.
 */
#include "platform/SystemSecretStore.h"
#include "client/async/Cancelled.h"
#include "host/HostError.h"
#include "host/signing/InstallationKey.h"
#include "host/store/HostPaths.h"
#include "host/store/Keychain.h"
#include "platform/SecretStoreError.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/secrets/LoginKeyring.h"
#include "tests/secrets/SilentPrompter.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <atomic>
#include <gmock/gmock.h>

// These run against a real Secret Service on a private bus (see with-secret-service).
namespace {

const QString service = QStringLiteral("com.velquarin.voda.test");

// Leaves the unlock mode at its default. A failure is rethrown by awaitTask, so a nullopt from
// here means that no item was found, not that the read failed.
std::optional<QByteArray> read(const QString& serviceName, const QString& account)
{
    return awaitTask(SecretStore::system().read(serviceName, account));
}

// Whether the request failed because the keyring stayed locked.
template <typename T> bool refusedAsLocked(QCoro::Task<T> task)
{
    // Only the store's own error is turned into an answer. Any other exception, a timeout of
    // awaitTask included, leaves the helper and fails the test, and a request that succeeds gives
    // false.
    try {
        awaitTask(std::move(task));
    } catch (const SecretStoreError& error) {
        return error.locked();
    }
    return false;
}

// A state with a device and both tokens, as after a completed sign-in. Tests keep the returned
// object and compare what they load with it.
HostState acceptedState()
{
    HostState state(QStringLiteral("https://vudi.example"), InstallationKey());
    state.deviceId = QStringLiteral("device-1");
    state.accessToken = QStringLiteral("access-1");
    state.refreshToken = QStringLiteral("refresh-1");
    // A whole second in UTC: the last three digits are zero, so a saved form without milliseconds
    // would still compare equal.
    state.confirmedAt = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    return state;
}

TEST(SystemSecretStore, WritesReadsReplacesAndRemovesAnItem)
{
    SecretStore& store = SecretStore::system();
    // The length is passed because the first byte is zero, where a constructor that looks for the
    // terminator would stop: 4 escaped bytes and the 7 of " secret" make 11. The bytes 0xfe and
    // 0xff do not occur in UTF-8, so a detour through text would show.
    const QByteArray binary("\x00\x01\xfe\xff secret", 11);
    awaitTask(store.write(service, QStringLiteral("active"), binary));
    EXPECT_EQ(read(service, QStringLiteral("active")), binary);

    // A second write under the same service and account must replace the bytes.
    awaitTask(store.write(service, QStringLiteral("active"), "replaced"));
    EXPECT_EQ(read(service, QStringLiteral("active")), QByteArray("replaced"));

    awaitTask(store.remove(service, QStringLiteral("active")));
    EXPECT_EQ(read(service, QStringLiteral("active")), std::nullopt);
    // Removing what is already gone is no error, so callers need not check first.
    EXPECT_NO_THROW(awaitTask(store.remove(service, QStringLiteral("active"))));
}

TEST(SystemSecretStore, AMissingItemReadsAsNoneAndItemsAreKeptApart)
{
    SecretStore& store = SecretStore::system();
    EXPECT_EQ(read(service, QStringLiteral("never-written")), std::nullopt);

    // One item is written, then looked up with only the account changed and with only the service
    // changed: both parts must match for an item to be found.
    awaitTask(store.write(service, QStringLiteral("active"), "sign-in"));
    EXPECT_EQ(read(service, QStringLiteral("text-drafts")), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("another.service"), QStringLiteral("active")), std::nullopt);
    // Removing an absent neighbour must not take the item of the same service with it.
    awaitTask(store.remove(service, QStringLiteral("text-drafts")));
    EXPECT_EQ(read(service, QStringLiteral("active")), QByteArray("sign-in"));
}

// Filled on the worker thread and read by the test. Only the flag is atomic: the plain fields may
// be read once it was seen as true, because they are written before it.
struct WorkerOutcome
{
    std::atomic<bool> done = false;
    QThread* resumedOn = nullptr;
    std::optional<QByteArray> found;
    QString failure;
};

// The account is taken by value so that the coroutine keeps its own copy across the waits; the
// outcome is only pointed to and must outlive the run. Errors are stored as text because the
// caller drops the task and would not see them.
QCoro::Task<void> roundTripHere(QString account, WorkerOutcome* outcome)
{
    try {
        co_await SecretStore::system().write(service, account, "from the worker");
        outcome->found = co_await SecretStore::system().read(service, account);
        // Taken after both waits, so it tells where the coroutine was resumed and not merely where
        // it began.
        outcome->resumedOn = QThread::currentThread();
    } catch (const std::exception& error) {
        outcome->failure = QString::fromUtf8(error.what());
    }
    // Set last and on failure too, so the waiting test stops waiting in either case.
    outcome->done = true;
}

TEST(SystemSecretStore, ServesCallersOnAnyThread)
{
    QThread worker;
    worker.start();
    // Lives in the worker thread, so a call invoked on it is queued to that thread's event loop.
    // It has no parent, since an object with a parent cannot be moved.
    auto* context = new QObject;
    context->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, context, &QObject::deleteLater);

    WorkerOutcome outcome;
    QMetaObject::invokeMethod(context,
                              [&outcome] { roundTripHere(QStringLiteral("worker"), &outcome); });
    // The worker's round trip was only queued, so requests of both threads can be under way at the
    // same time.
    awaitTask(SecretStore::system().write(service, QStringLiteral("main"), "from main"));
    EXPECT_EQ(read(service, QStringLiteral("main")), QByteArray("from main"));
    ASSERT_TRUE(waitUntil([&] { return outcome.done.load(); }, 30000));

    // The thread has to be finished before its QThread object is destroyed at the end of the test.
    worker.quit();
    worker.wait();
    EXPECT_EQ(outcome.failure, QString());
    EXPECT_EQ(outcome.found, QByteArray("from the worker"));
    EXPECT_EQ(outcome.resumedOn, &worker);
}

TEST(SystemSecretStore, KeepsTheHostStateSecretsOutOfTheFile)
{
    // Comes first: it sets the home that HostPaths works in, and its path is also the account of
    // the keyring item.
    const ScopedHostHome home;
    SecretStore& store = SecretStore::system();
    const HostState state = acceptedState();
    awaitTask(HostPaths::save(store, state, false));

    EXPECT_EQ(awaitTask(HostPaths::load(store)), state);
    EXPECT_EQ(awaitTask(HostPaths::loadPending(store)), std::nullopt);
    QFile file(home.file(QStringLiteral("host.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    // The fallback "?" would be returned for a missing key or a value that is no string, so this
    // passes only if the field is there and empty.
    EXPECT_EQ(written.value(QStringLiteral("refreshToken")).toString(QStringLiteral("?")),
              QString());
    const std::optional<QByteArray> item = read(Keychain::service(), home.path());
    ASSERT_TRUE(item);
    EXPECT_EQ(Keychain::decode(*item)->refreshToken, QStringLiteral("refresh-1"));

    // A state with a server but without device and tokens: saving it takes away both the keyring
    // item and the file, and a later load finds no state.
    awaitTask(HostPaths::save(store, HostState(state.server, InstallationKey()), false));
    EXPECT_EQ(read(Keychain::service(), home.path()), std::nullopt);
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(awaitTask(HostPaths::load(store)), std::nullopt);
}

// The Secret Service answers "no item" for an item of a locked keyring; the store tells the
// two apart, asks to unlock (no prompter runs here, so the prompt is dismissed at once) and
// leaves every item as it was.
TEST(SystemSecretStore, AnItemOfALockedKeyringIsLockedNotMissing)
{
    SecretStore& store = SecretStore::system();
    awaitTask(store.write(service, QStringLiteral("kept"), "kept secret"));
    LoginKeyring::lock();

    EXPECT_TRUE(refusedAsLocked(store.read(service, QStringLiteral("kept"))));
    // The mode that does not ask must give the same answer as the one that does.
    EXPECT_TRUE(
        refusedAsLocked(store.read(service, QStringLiteral("kept"), SecretStore::Unlock::never)));
    // An item that does not exist still reads as none while the keyring is locked; only one that
    // is there counts as locked.
    EXPECT_EQ(read(service, QStringLiteral("never-written")), std::nullopt);
    EXPECT_TRUE(refusedAsLocked(store.write(service, QStringLiteral("kept"), "replaced")));
    EXPECT_TRUE(refusedAsLocked(store.write(service, QStringLiteral("new"), "new secret")));
    EXPECT_TRUE(refusedAsLocked(store.remove(service, QStringLiteral("kept"))));
    EXPECT_TRUE(LoginKeyring::locked());

    // Once open, the keyring shows that the refused requests left no trace: the old bytes are kept
    // and the new item was not made.
    LoginKeyring::unlock();
    EXPECT_EQ(read(service, QStringLiteral("kept")), QByteArray("kept secret"));
    EXPECT_EQ(read(service, QStringLiteral("new")), std::nullopt);
}

TEST(SystemSecretStore, HearsWhenALockedKeyringIsUnlocked)
{
    SecretStore& store = SecretStore::system();
    awaitTask(store.write(service, QStringLiteral("kept"), "kept secret"));
    // With the keyring open there is nothing to wait for, so this must end by itself.
    awaitTask(store.unlocked(service, QStringLiteral("kept"), {}));
    LoginKeyring::lock();

    bool unlocked = false;
    auto waiting = [&]() -> QCoro::Task<void> {
        co_await store.unlocked(service, QStringLiteral("kept"), {});
        unlocked = true;
    }();
    // Belongs to the second wait only. Cancelling it must end that one and leave the first waiting
    // for the unlock.
    Cancellation given;
    bool cancelled = false;
    auto cancelling = [&]() -> QCoro::Task<void> {
        try {
            co_await store.unlocked(service, QStringLiteral("kept"), given);
        } catch (const Cancelled&) {
            cancelled = true;
        }
    }();
    // Answered after the two above have asked the service, which answers in order.
    awaitTask(store.unlocked(service, QStringLiteral("never-written"), {}));
    EXPECT_FALSE(unlocked);
    // The keyring is still locked here, so only the cancellation can end the second wait.
    given.cancel();
    EXPECT_TRUE(waitUntil([&] { return cancelled; }));

    LoginKeyring::unlock();
    EXPECT_TRUE(waitUntil([&] { return unlocked; }));
}

// Items saved before the host's item had its name are still read, and named at the next save;
// a name the person gave stays.
TEST(SystemSecretStore, TheHostSignInIsNamedInTheKeyring)
{
    const ScopedHostHome home;
    SecretStore& store = SecretStore::system();
    const HostState state = acceptedState();
    awaitTask(HostPaths::save(store, state, false));
    // The item as earlier versions wrote it: by QtKeychain alone, which names it after its
    // service.
    const QByteArray secrets =
        Keychain::encode({state.server, state.deviceId, state.installationKey, state.accessToken,
                          state.refreshToken});
    // Removed first, so that the write makes a new item instead of updating the one that already
    // has its name.
    awaitTask(store.remove(Keychain::service(), home.path()));
    awaitTask(store.write(Keychain::service(), home.path(), secrets));
    // Without the old label at the start, the renaming checked below would prove nothing.
    ASSERT_EQ(LoginKeyring::label(Keychain::service(), home.path()), Keychain::service());
    EXPECT_EQ(awaitTask(HostPaths::load(store)), state);

    // Saves an unchanged state: the item must get its name even when its secrets stay the same.
    awaitTask(HostPaths::save(store, state, false));
    EXPECT_EQ(LoginKeyring::label(Keychain::service(), home.path()),
              QStringLiteral("Velquarin Host sign-in"));
    EXPECT_EQ(awaitTask(HostPaths::load(store)), state);

    LoginKeyring::rename(Keychain::service(), home.path(), QStringLiteral("Desk host"));
    // Differs in one token, so loading it back proves that the item was rewritten while the given
    // name stayed.
    HostState refreshed = state;
    refreshed.accessToken = QStringLiteral("access-2");
    awaitTask(HostPaths::save(store, refreshed, false));
    EXPECT_EQ(LoginKeyring::label(Keychain::service(), home.path()), QStringLiteral("Desk host"));
    EXPECT_EQ(awaitTask(HostPaths::load(store)), refreshed);

    // A pending sign-in has an account of its own, the home's path with this suffix, and is named
    // in the same way.
    const QString pending = home.path() + QStringLiteral("#pending");
    awaitTask(HostPaths::save(store, state, true));
    EXPECT_EQ(LoginKeyring::label(Keychain::service(), pending),
              QStringLiteral("Velquarin Host sign-in"));
}

// A locked sign-in of the host is no signed-out state.
TEST(SystemSecretStore, ALockedHostSignInFailsToLoadUntilUnlocked)
{
    const ScopedHostHome home;
    SecretStore& store = SecretStore::system();
    const HostState state = acceptedState();
    awaitTask(HostPaths::save(store, state, false));
    LoginKeyring::lock();
    try {
        awaitTask(HostPaths::load(store));
        // Reached if the load returns at all, even with no state, which would pass for signed out.
        ADD_FAILURE() << "a locked sign-in was loaded";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("keyring_locked"));
    }
    LoginKeyring::unlock();
    EXPECT_EQ(awaitTask(HostPaths::load(store)), state);
}

} // namespace
