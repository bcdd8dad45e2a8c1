/*
 * Tests how a host state is stored and read back. Saving splits it into a JSON file with blanked
 * secrets and one keyring item that holds them, loading merges the two, and a pending sign-in uses
 * a second file and item of its own. The files are real ones in temporary folders, while
 * MemorySecretStore stands in for the keyring and refuses with a chosen status when one of its
 * failure fields is set. awaitTask runs each coroutine to its end, and failure() turns a thrown
 * HostError into a value. Several tests depend on the item being written or removed before the
 * file.
 */
#include "host/store/HostPaths.h"
#include "host/HostError.h"
#include "host/signing/InstallationKey.h"
#include "host/store/Keychain.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/host/ScopedVariable.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gmock/gmock.h>
#include <qt6keychain/keychain.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace HostPathsTestLocal {

namespace {

// First half of an item's key in the store; the second half is the path of the home, so two homes
// do not share an item.
const QString service = QStringLiteral("Velquarin Host");

mode_t modeOf(const QString& path)
{
    // If lstat fails, the struct stays zeroed and the result is 0, which differs from each mode
    // expected below.
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened and an empty one both give an empty array; tests that care
    // about the difference ask QFile::exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only, and the calling test carries on, though it is
    // marked as failed. The data reaches the disk when the QFile is destroyed at the end.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

QJsonObject json(const QByteArray& data)
{
    return QJsonDocument::fromJson(data).object();
}

// Writes past `bytes` fail with "File too large" while it lives.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, not for one file, so tests keep the object in a small
    // block around the single call that should fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored, write() fails with EFBIG instead, and "File too large" is the system's text for
        // that.
        m_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
        // limit, which is what the destructor relies on.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        ::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous = {};
    sighandler_t m_handler = SIG_DFL;
};

// Catches only HostError; an exception of another type passes through and fails the test. When
// nothing is thrown, the returned error has an empty code and says so in its message.
HostError failure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const HostError& error) {
        return error;
    }
    return HostError(QString(), QStringLiteral("no failure"));
}

HostError saveFailure(MemorySecretStore& store, const HostState& state, bool pending = false)
{
    return failure([&] { awaitTask(HostPaths::save(store, state, pending)); });
}

HostError unwritable(const QString& message)
{
    return HostError(QStringLiteral("state_unwritable"), message);
}

// A state with device id, refresh token and confirmation, so it counts as signed in and accepted.
// Its times are whole milliseconds, the precision of the file, so that a loaded copy can compare
// equal.
HostState signedIn()
{
    HostState state(QStringLiteral("https://vudi.example"), InstallationKey());
    state.deviceId = QStringLiteral("device-1");
    state.deviceName = QStringLiteral("Desk");
    state.account = {QStringLiteral("a-1"), QStringLiteral("ana@example.com"),
                     QStringLiteral("Ana")};
    state.accessToken = QStringLiteral("access-1");
    state.accessExpiresAt = QDateTime::fromMSecsSinceEpoch(1800000000000, Qt::UTC);
    state.refreshToken = QStringLiteral("refresh-1");
    state.confirmedAt = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    HostState::Folder folder(QStringLiteral("f-1"), QStringLiteral("/src"), QStringLiteral("src"));
    folder.appControl = true;
    state.folders = {folder};
    return state;
}

std::optional<HostState> load(MemorySecretStore& store)
{
    return awaitTask(HostPaths::load(store));
}

std::optional<HostState> loadPending(MemorySecretStore& store)
{
    return awaitTask(HostPaths::loadPending(store));
}

QStringList hiddenEntries(const QString& folder)
{
    // Names with a leading dot are listed only with QDir::Hidden. The temporary files of write()
    // have such names, so an empty result means that none was left.
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

TEST(HostPaths, HomeComesFromTheEnvironmentUnlessEmpty)
{
    const QTemporaryDir data;
    // Moves the default data folder into a temporary one, so the fallback cases do not point at
    // the real home of whoever runs the tests.
    const ScopedVariable xdg("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString fallback = data.path() + QStringLiteral("/Velquarin Host");
    const QString current = QDir::currentPath();
    struct Case
    {
        // No value means the variable is unset, an empty array means it is set to nothing. Both
        // must give the fallback.
        std::optional<QByteArray> value;
        QString home;
    };
    const Case cases[] = {
        {std::nullopt, fallback},
        {QByteArray(), fallback},
        {QByteArray("/srv/velquarin/host"), QStringLiteral("/srv/velquarin/host")},
        {QByteArray("/srv/velquarin/host/"), QStringLiteral("/srv/velquarin/host")},
        {QByteArray("relative/home"), current + QStringLiteral("/relative/home")},
    };
    for (const Case& c : cases) {
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so
        // whether it was set is remembered separately for putting it back.
        const bool had = qEnvironmentVariableIsSet("VELQUARIN_HOST_HOME");
        const QByteArray previous = qgetenv("VELQUARIN_HOST_HOME");
        if (c.value)
            qputenv("VELQUARIN_HOST_HOME", *c.value);
        else
            qunsetenv("VELQUARIN_HOST_HOME");
        // The table also expects a closing slash to be dropped and a relative path to be resolved
        // against the current folder. EXPECT rather than ASSERT lets the code below restore the
        // variable even after a mismatch.
        EXPECT_EQ(HostPaths::home(), c.home) << c.value.value_or("unset").constData();
        if (had)
            qputenv("VELQUARIN_HOST_HOME", previous);
        else
            qunsetenv("VELQUARIN_HOST_HOME");
    }
    EXPECT_FALSE(QFile::exists(fallback)) << "reading the home creates nothing";
}

TEST(HostPaths, DirectoryCreatesMissingFoldersPrivateAndLeavesExistingOnesAlone)
{
    const QTemporaryDir root;
    const QString existing = root.path() + QStringLiteral("/shared");
    // The mode that mkdir gives depends on the umask, so it is set outright to 0755, which differs
    // from the 0700 of the folders created below it.
    ASSERT_TRUE(QDir().mkdir(existing));
    ::chmod(QFile::encodeName(existing).constData(), 0755);
    const QString deepest = existing + QStringLiteral("/a/b/c");

    EXPECT_EQ(HostPaths::directory(deepest), deepest);
    // The second call finds every folder in place and must neither fail nor change a mode.
    EXPECT_EQ(HostPaths::directory(deepest), deepest);
    EXPECT_EQ(modeOf(existing), 0755u);
    for (const char* folder : {"/a", "/a/b", "/a/b/c"})
        EXPECT_EQ(modeOf(existing + QLatin1String(folder)), 0700u) << folder;

    // A plain file in the middle of the path cannot hold folders. This surfaces as
    // std::system_error, not as HostError.
    put(root.path() + QStringLiteral("/file"), "x");
    EXPECT_THROW(HostPaths::directory(root.path() + QStringLiteral("/file/below")),
                 std::system_error);
}

TEST(HostPaths, WriteReplacesTheFileThroughAHiddenTemporaryFile)
{
    const QTemporaryDir root;
    const QString target = root.path() + QStringLiteral("/host.json");
    // The old file gets mode 0644 so that the 0600 checked below can only come from the
    // replacement.
    put(target, "old");
    ::chmod(QFile::encodeName(target).constData(), 0644);

    // The watch has to exist before the write, as inotify reports only what happens after it was
    // added. Without IN_NONBLOCK, the read would hang if no event came.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ::inotify_add_watch(watch, QFile::encodeName(root.path()).constData(),
                        IN_CREATE | IN_MOVED_FROM);
    HostPaths::write("new content", target);
    char buffer[4096];
    const ssize_t length = ::read(watch, buffer, sizeof buffer);
    ::close(watch);

    QStringList created;
    QStringList movedAway;
    // Events vary in size: a fixed header, then len bytes of padded name, so each step adds both.
    // A failed read gives -1 and the loop is skipped; the check on created then fails.
    for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const QString name = QFile::decodeName(event->name);
        (event->mask & IN_CREATE ? created : movedAway).append(name);
        at += ssize_t(sizeof(inotify_event) + event->len);
    }
    ASSERT_EQ(created.size(), 1);
    EXPECT_THAT(created[0].toStdString(),
                testing::MatchesRegex("\\.host\\.json\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                      "[0-9A-F]{4}-[0-9A-F]{12}"));
    // The one file created is also the one moved away, so the content was written under the hidden
    // name and then renamed over the target.
    EXPECT_EQ(movedAway, created);

    EXPECT_EQ(contents(target), QByteArray("new content"));
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("host.json")});
}

TEST(HostPaths, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const QTemporaryDir root;
    // write() does not create missing folders, so this fails before any data is written and gives
    // "Could not write".
    const QString missing = root.path() + QStringLiteral("/missing/host.json");
    EXPECT_EQ(failure([&] { HostPaths::write("data", missing); }),
              unwritable(QStringLiteral("Could not write ") + missing + QStringLiteral(".")));

    // Here the temporary file can be written, but a file cannot be renamed over a folder, which
    // gives the other message, "Could not save".
    const QString folderInTheWay = root.path() + QStringLiteral("/taken.json");
    ASSERT_TRUE(QDir().mkpath(folderInTheWay + QStringLiteral("/inside")));
    EXPECT_EQ(failure([&] { HostPaths::write("data", folderInTheWay); }),
              unwritable(QStringLiteral("Could not save ") + folderInTheWay + QStringLiteral(".")));

    const QString target = root.path() + QStringLiteral("/host.json");
    put(target, "old");
    {
        // With room for 4 of the 64 bytes, the write breaks off partway. The target must keep its
        // old content and the partial temporary file must be gone.
        const FileSizeLimit limit(4);
        EXPECT_EQ(failure([&] { HostPaths::write(QByteArray(64, 'x'), target); }),
                  unwritable(QStringLiteral("Could not write ") + target +
                             QStringLiteral(": File too large")));
    }
    EXPECT_EQ(contents(target), QByteArray("old"));
    EXPECT_TRUE(hiddenEntries(root.path()).isEmpty())
        << hiddenEntries(root.path()).join(u' ').toStdString();
}

TEST(HostPaths, SaveKeepsSecretsInTheItemAndLoadMergesThemBack)
{
    const ScopedHostHome home;
    MemorySecretStore store;
    const HostState state = signedIn();
    awaitTask(HostPaths::save(store, state, false));

    const QString file = home.file(QStringLiteral("host.json"));
    EXPECT_EQ(modeOf(home.path()), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    const QJsonObject written = json(contents(file));
    for (const char* key : {"installationKey", "accessToken", "refreshToken"}) {
        // toString() gives an empty string for a missing key too, so isString() first proves that
        // the key was written, only with a blank value.
        ASSERT_TRUE(written.value(QLatin1String(key)).isString()) << key;
        EXPECT_EQ(written.value(QLatin1String(key)).toString(), QString()) << key;
    }
    EXPECT_EQ(written.value(QStringLiteral("deviceId")).toString(), QStringLiteral("device-1"));

    ASSERT_EQ(store.items.size(), 1u);
    const auto& [key, item] = *store.items.begin();
    EXPECT_EQ(key, (MemorySecretStore::Key{service, home.path()}));
    EXPECT_EQ(Keychain::decode(item),
              (Keychain::Secrets{state.server, state.deviceId, state.installationKey,
                                 state.accessToken, state.refreshToken}));
    // The key is 32 bytes, and base64 turns each started group of three into four characters: 11
    // groups make 44.
    EXPECT_EQ(json(item).value(QStringLiteral("installationKey")).toString().size(), 44);
    EXPECT_EQ(store.labels[key], QStringLiteral("Velquarin Host sign-in"));

    EXPECT_EQ(load(store), state);
    // Saving the accepted state must not show up as a pending sign-in.
    EXPECT_FALSE(loadPending(store));
}

TEST(HostPaths, SavesARefreshTokenWithoutDeviceIdAndRemovesASignedOutState)
{
    const ScopedHostHome home;
    MemorySecretStore store;
    HostState half(QStringLiteral("https://vudi.example"), InstallationKey());
    // Either part of a sign-in is worth keeping: a refresh token alone does not count as signed
    // in, yet save stores it instead of deleting.
    half.refreshToken = QStringLiteral("refresh-only");
    awaitTask(HostPaths::save(store, half, false));
    EXPECT_EQ(store.items.size(), 1u);
    EXPECT_EQ(load(store), half);

    // With neither device id nor refresh token, save removes both the item and the file. Doing it
    // again, when there is nothing to remove, is no error.
    const HostState signedOut(QStringLiteral("https://vudi.example"), InstallationKey());
    awaitTask(HostPaths::save(store, signedOut, false));
    EXPECT_TRUE(store.items.empty());
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host.json"))));
    EXPECT_NO_THROW(awaitTask(HostPaths::save(store, signedOut, false)));
}

TEST(HostPaths, AKeychainRefusalLeavesTheFileAsItWas)
{
    const ScopedHostHome home;
    MemorySecretStore store;
    awaitTask(HostPaths::save(store, signedIn(), false));
    const QByteArray before = contents(home.file(QStringLiteral("host.json")));
    const auto itemsBefore = store.items;

    HostState changed = signedIn();
    changed.deviceName = QStringLiteral("Renamed");
    // The item is written before the file, so a refusal here stops the save while the file still
    // has its old bytes.
    store.writeFailure = 7;
    EXPECT_EQ(saveFailure(store, changed),
              HostError(QStringLiteral("keychain"),
                        QStringLiteral("The keyring refused the sign-in (7).")));
    EXPECT_EQ(contents(home.file(QStringLiteral("host.json"))), before);
    EXPECT_EQ(store.items, itemsBefore);

    store.writeFailure.reset();
    store.removeFailure = 3;
    // A state without a sign-in takes the deleting path, where the item again comes first. A
    // refusal gives another code than a refused write does, and the file stays.
    EXPECT_EQ(saveFailure(store, HostState(changed.server, InstallationKey())),
              HostError(QStringLiteral("keychain_failed"),
                        QStringLiteral("Could not delete the sign-in from the keyring (3).")));
    EXPECT_EQ(contents(home.file(QStringLiteral("host.json"))), before);
    EXPECT_EQ(store.items, itemsBefore);
}

TEST(HostPaths, NewSecretsSurviveAFailedFileWriteAndMergeWithTheOldFile)
{
    const ScopedHostHome home;
    MemorySecretStore store;
    const HostState old = signedIn();
    awaitTask(HostPaths::save(store, old, false));
    const QString file = home.file(QStringLiteral("host.json"));

    HostState renewed = old;
    renewed.accessToken = QStringLiteral("access-2");
    renewed.refreshToken = QStringLiteral("refresh-2");
    renewed.deviceName = QStringLiteral("a much longer device name than before");
    {
        // The limit is the old file's exact size. Tokens are blank in the file, so it is the
        // longer device name that pushes the new one over.
        const FileSizeLimit limit(QFileInfo(file).size());
        EXPECT_EQ(saveFailure(store, renewed).code(), QStringLiteral("state_unwritable"));
    }
    EXPECT_TRUE(hiddenEntries(home.path()).isEmpty());

    // The item was already replaced when the file write failed. What loads is therefore the new
    // tokens with the old device name, so the renewed sign-in is not lost.
    HostState merged = old;
    merged.accessToken = renewed.accessToken;
    merged.refreshToken = renewed.refreshToken;
    EXPECT_EQ(load(store), merged);
}

TEST(HostPaths, RemovingAStateFileThatIsAFolderFailsWithTheSystemText)
{
    const ScopedHostHome home;
    MemorySecretStore store;
    const QString file = home.file(QStringLiteral("host.json"));
    // Puts a folder where the state file belongs; unlinking a folder on Linux fails with "Is a
    // directory", and that text must reach the message.
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_EQ(
        saveFailure(store, HostState(QStringLiteral("https://vudi.example"), InstallationKey())),
        unwritable(QStringLiteral("Could not delete ") + file +
                   QStringLiteral(": Is a directory.")));
}

TEST(HostPaths, LoadWithoutAnItemGivesEmptySecretsAndARandomKey)
{
    const ScopedHostHome home;
    MemorySecretStore store;
    awaitTask(HostPaths::save(store, signedIn(), false));

    const auto withoutItem = [&](const char* why) {
        const std::optional<HostState> loaded = load(store);
        EXPECT_TRUE(loaded) << why;
        if (!loaded)
            return;
        EXPECT_FALSE(loaded->signedIn()) << why;
        EXPECT_TRUE(loaded->installationKey.isEmpty()) << why;
        EXPECT_EQ(loaded->deviceId, QStringLiteral("device-1")) << why;
        // With no stored key, key() makes a fresh one at each call, so two calls in a row give
        // different public keys.
        EXPECT_NE(loaded->key().publicKey(), loaded->key().publicKey()) << why;
    };

    const MemorySecretStore::Key key{service, home.path()};
    const QByteArray valid = store.items[key];
    // An item that is valid JSON but lacks one of its keys is treated like one that cannot be
    // decoded: none of its other secrets are used.
    QJsonObject lacking = json(valid);
    lacking.remove(QStringLiteral("refreshToken"));
    for (const QByteArray& data :
         {QByteArray("not json"), QByteArray("[]"), QJsonDocument(lacking).toJson()}) {
        store.items[key] = data;
        withoutItem(data.constData());
    }
    store.items.clear();
    withoutItem("no item");
}

// A sign-in the keyring holds but will not give now is no signed-out state: signing in again
// would register a second device and drop the folders.
TEST(HostPaths, AnItemTheKeyringCannotGiveNowFailsTheLoad)
{
    const ScopedHostHome home;
    MemorySecretStore store;
    const HostState state = signedIn();
    awaitTask(HostPaths::save(store, state, false));
    const HostError locked(QStringLiteral("keyring_locked"),
                           QStringLiteral("This computer\u2019s sign-in can\u2019t be read while "
                                          "the keyring is locked. Hosting starts once it is "
                                          "unlocked."));
    const struct
    {
        int status;
        HostError expected;
    } cases[] = {
        {QKeychain::AccessDenied, locked},
        {QKeychain::AccessDeniedByUser, locked},
        {QKeychain::OtherError,
         HostError(QStringLiteral("keychain_unreadable"),
                   QStringLiteral("Could not read the sign-in from the keyring (7)."))},
    };
    for (const auto& row : cases) {
        store.readFailure = row.status;
        EXPECT_EQ(failure([&] { awaitTask(HostPaths::load(store)); }), row.expected) << row.status;
    }
    // The refusals must have left both file and item alone, so the full state loads once reading
    // works again.
    store.readFailure.reset();
    EXPECT_EQ(load(store), state);
}

TEST(HostPaths, AnItemOfAnotherServerOrDeviceGivesNoState)
{
    const ScopedHostHome home;
    MemorySecretStore store;
    awaitTask(HostPaths::save(store, signedIn(), false));
    const MemorySecretStore::Key key{service, home.path()};
    const Keychain::Secrets secrets = *Keychain::decode(store.items[key]);

    // The item records the server and device it belongs to. The file still names the first server
    // and device-1, so changing either one makes the two disagree, and load gives no state rather
    // than mix one sign-in's tokens with another's data.
    Keychain::Secrets otherServer = secrets;
    otherServer.server = QStringLiteral("https://other.example");
    Keychain::Secrets otherDevice = secrets;
    otherDevice.deviceId = QStringLiteral("device-2");
    for (const Keychain::Secrets& foreign : {otherServer, otherDevice}) {
        store.items[key] = Keychain::encode(foreign);
        EXPECT_FALSE(load(store)) << foreign.server.toStdString() << foreign.deviceId.toStdString();
    }
}

TEST(HostPaths, MissingOrMalformedFilesLoadAsNoState)
{
    const ScopedHostHome home;
    MemorySecretStore store;
    EXPECT_FALSE(load(store));
    // put() does not create folders, so the home has to exist before the broken file can be placed
    // in it.
    HostPaths::directory(home.path());
    put(home.file(QStringLiteral("host.json")), "{\"server\":");
    EXPECT_FALSE(load(store));
}

TEST(HostPaths, PendingSignInHasItsOwnFileAndItemUntilCleared)
{
    const ScopedHostHome home;
    MemorySecretStore store;
    const HostState accepted = signedIn();
    HostState pending = signedIn();
    pending.deviceId = QStringLiteral("device-2");
    // A pending sign-in has not been confirmed, so the time must come back as absent and not as
    // some default.
    pending.confirmedAt.reset();
    awaitTask(HostPaths::save(store, accepted, false));
    awaitTask(HostPaths::save(store, pending, true));

    // Same service as the accepted item, but "#pending" follows the home's path, which is what
    // keeps the two from overwriting each other.
    EXPECT_TRUE(store.items.count({service, home.path() + QStringLiteral("#pending")}));
    EXPECT_EQ(loadPending(store), pending);
    EXPECT_EQ(load(store), accepted);

    awaitTask(HostPaths::clearPending(store));
    EXPECT_FALSE(loadPending(store));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host-pending.json"))));
    // One item is left, the accepted one, and it must still load unchanged.
    EXPECT_EQ(store.items.size(), 1u);
    EXPECT_EQ(load(store), accepted);

    // Nothing is pending any more; clearing again must not throw even while the store is set to
    // refuse removals.
    store.removeFailure = 9;
    EXPECT_NO_THROW(awaitTask(HostPaths::clearPending(store)));
}

} // namespace

} // namespace HostPathsTestLocal
