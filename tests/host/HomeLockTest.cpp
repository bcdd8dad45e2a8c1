/*
 * Tests the lock that lets one process at a time use a host home, judged by open descriptors, file
 * modes and the error that a refused caller gets. Taking the lock again inside the same process
 * succeeds, so a rival has to be a real one: Holder starts a helper program, reads the line it
 * prints once it has the lock, and kills it to end the hold. acquireFailure turns a refusal into a
 * value to compare. Tests that need a rival check Holder's line first, as a helper that never
 * locked would make the rest meaningless.
 */
#include "host/store/HomeLock.h"
#include "host/HostError.h"
#include "host/signing/InstallationKey.h"
#include "host/store/HostPaths.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/host/runtime/RuntimeFiles.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>

namespace {

QString busySentence(const QString& home)
{
    return QStringLiteral(
               "Another Velquarin host (the desktop app, or velquarin-host run or a folder "
               "command) is using ") +
           home + QStringLiteral(". Quit it, then try again.");
}

// How many descriptors of this process are open on the file.
int descriptorsOn(const QString& path)
{
    // Each entry of /proc/self/fd is a link to what the descriptor has open, so the link targets
    // are compared with the path. QDir::System also lists links whose target is no ordinary file.
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : descriptors.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(descriptors.filePath(entry)).symLinkTarget() == path)
            ++count;
    }
    return count;
}

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    // The mask drops the file type and keeps permission bits. lstat does not follow a link, and if
    // it fails the zeroed struct gives mode 0, which no test here expects.
    return info.st_mode & 07777;
}

// The lock holder program, started and waited on until it holds the lock.
class Holder
{
public:
    Holder(const QString& mode, const QString& home)
    {
        m_process.start(BuildPaths::lockHolder(), {mode, home});
        // A read may bring only part of a line, so this goes on until a newline has come. It also
        // ends when the helper exits or the wait times out; the line is then empty or cut short,
        // and the caller's check on it fails.
        while (!m_process.canReadLine() && m_process.waitForReadyRead()) {
        }
        m_line = QString::fromUtf8(m_process.readLine()).trimmed();
    }

    ~Holder() { end(); }

    const QString& line() const { return m_line; }

    void end()
    {
        // A test may end the hold itself, after which the destructor calls this again.
        if (m_process.state() == QProcess::NotRunning)
            return;
        // kill() sends SIGKILL, so the helper cannot tidy up or unlock by itself. Waiting for its
        // exit matters: until then the system may still count the lock as held.
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QString m_line;
};

HostError acquireFailure(const QString& home)
{
    try {
        HomeLock::acquire(home);
    } catch (const HostError& error) {
        return error;
    }
    // An unexpected success comes back as an error with an empty code, so the caller's comparison
    // fails and prints "acquired".
    return HostError(QString(), QStringLiteral("acquired"));
}

TEST(HomeLock, TakenTwiceInOneProcessOpensTheLockFileOnce)
{
    const ScopedHostHome home;
    // Nothing else makes this folder, so the first acquire has to create it as well as the lock
    // file.
    const QString nested = home.path() + QStringLiteral("/deeper");
    HomeLock::acquire(nested);
    HomeLock::acquire(nested);

    const QString lockFile = nested + QStringLiteral("/host.lock");
    EXPECT_EQ(descriptorsOn(lockFile), 1);
    EXPECT_EQ(modeOf(lockFile), 0600u);
    EXPECT_EQ(modeOf(home.path()), 0700u);
    EXPECT_EQ(modeOf(nested), 0700u);
}

TEST(HomeLock, ThreadsTakingItTogetherShareOneDescriptor)
{
    const ScopedHostHome home;
    std::atomic<int> failures = 0;
    std::atomic<bool> go = false;
    QList<QThread*> threads;
    for (int i = 0; i < 8; ++i) {
        threads.append(QThread::create([&] {
            // The threads spin here until all eight have been started, so that their calls
            // overlap. Without the gate, the first could be done before the last began.
            while (!go) {
            }
            try {
                HomeLock::acquire(home.path());
            } catch (const HostError&) {
                // An exception that left the thread's function would end the whole test program,
                // so it is counted instead.
                ++failures;
            }
        }));
        threads.last()->start();
    }
    go = true;
    for (QThread* thread : std::as_const(threads)) {
        // A QThread must have finished before it is deleted; after the last wait the failure count
        // is final too.
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(descriptorsOn(home.file(QStringLiteral("host.lock"))), 1);
}

TEST(HomeLock, AnotherProcessIsRefusedUntilTheHolderExits)
{
    const ScopedHostHome home;
    Holder holder(QStringLiteral("hold"), home.path());
    ASSERT_EQ(holder.line(), QStringLiteral("locked"));

    const HostError refused = acquireFailure(home.path());
    EXPECT_EQ(refused, HostError(QStringLiteral("host_busy"), busySentence(home.path()), 0));
    // A refused attempt must close the file it opened to try the lock.
    EXPECT_EQ(descriptorsOn(home.file(QStringLiteral("host.lock"))), 0);

    holder.end();
    // The file stays behind when its holder dies. Only the lock on it means busy, not the file's
    // existence.
    ASSERT_TRUE(QFile::exists(home.file(QStringLiteral("host.lock"))));
    EXPECT_NO_THROW(HomeLock::acquire(home.path()));
}

TEST(HomeLock, AgentProcessesDoNotInheritTheLock)
{
    const ScopedHostHome home;
    Holder holder(QStringLiteral("hold-with-child"), home.path());
    const QStringList words = holder.line().split(QLatin1Char(' '));
    ASSERT_EQ(words.value(0), QStringLiteral("locked")) << holder.line().toStdString();
    // A missing second word converts to 0, and kill() with pid 0 would signal the test's own
    // process group, so the check that follows must stay ahead of both kill calls.
    const pid_t child = pid_t(words.value(1).toLongLong());
    ASSERT_GT(child, 0);

    holder.end();
    // Signal 0 only asks whether the process exists. With the child alive, a successful acquire
    // shows that it did not keep the lock open.
    ASSERT_EQ(::kill(child, 0), 0) << "the child should outlive its parent";
    EXPECT_NO_THROW(HomeLock::acquire(home.path()));
    ::kill(child, SIGKILL);
}

TEST(HomeLock, RefusesASymbolicLinkInPlaceOfTheLockFile)
{
    const ScopedHostHome home;
    HostPaths::directory(home.path());
    const QString target = home.root() + QStringLiteral("/elsewhere");
    const QString lockFile = home.file(QStringLiteral("host.lock"));
    ASSERT_TRUE(QFile::link(target, lockFile));

    EXPECT_EQ(acquireFailure(home.path()),
              HostError(QStringLiteral("state_unwritable"),
                        QStringLiteral("Could not open ") + lockFile + QStringLiteral("."), 0));
    // Opening through the link with permission to create would have made this file.
    EXPECT_FALSE(QFile::exists(target));
}

TEST(HomeLock, TheNextHolderRemovesTheTemporaryFilesAKilledOneLeft)
{
    using RuntimeFiles::entries;
    using RuntimeFiles::put;
    const ScopedHostHome home;
    const QString uuid = QStringLiteral("0D6A4E52-9C1B-4F7E-A3D8-5B2C9E1F7A60");
    const QStringList left{QStringLiteral(".host.json.") + uuid,
                           QStringLiteral(".host-pending.json.") + uuid};
    // Each of these misses the temporary name's pattern in one way: no UUID, a lower-case UUID, no
    // file name before the UUID, or no leading dot.
    QStringList kept{QStringLiteral("host.json"), QStringLiteral(".host.json.draft"),
                     QStringLiteral(".host.json.") + uuid.toLower(), QStringLiteral(".") + uuid,
                     QStringLiteral("host.json.") + uuid};
    {
        // The files are put in place after the helper has locked, so its own start cannot have
        // removed them. Leaving this block kills it.
        Holder holder(QStringLiteral("hold"), home.path());
        ASSERT_EQ(holder.line(), QStringLiteral("locked"));
        for (const QString& name : left + kept)
            put(home.file(name), "{\"server\":");
        // A folder and a link by the temporary files' name are none of them.
        ASSERT_TRUE(QDir().mkdir(home.file(QStringLiteral(".sessions.") + uuid)));
        ASSERT_TRUE(QFile::link(home.file(QStringLiteral("host.json")),
                                home.file(QStringLiteral(".link.json.") + uuid)));
        kept << QStringLiteral(".sessions.") + uuid << QStringLiteral(".link.json.") + uuid;

        // Its holder may be writing them still.
        EXPECT_EQ(acquireFailure(home.path()).code(), QStringLiteral("host_busy"));
        for (const QString& name : left)
            EXPECT_TRUE(QFile::exists(home.file(name))) << qPrintable(name);
    }

    HomeLock::acquire(home.path());

    kept << QStringLiteral("host.lock");
    kept.sort();
    EXPECT_EQ(entries(home.path()), kept);
}

TEST(HomeLock, SaveAndClearTouchNothingWhileAnotherProcessHoldsTheHome)
{
    const ScopedHostHome home;
    Holder holder(QStringLiteral("hold"), home.path());
    ASSERT_EQ(holder.line(), QStringLiteral("locked"));
    MemorySecretStore store;
    const MemorySecretStore::Key pendingItem{QStringLiteral("Velquarin Host"),
                                             home.path() + QStringLiteral("#pending")};
    // Gives clearPending something it could wrongly delete.
    store.items[pendingItem] = "kept";
    const auto itemsBefore = store.items;
    HostState state(QStringLiteral("https://vudi.example"), InstallationKey());
    state.deviceId = QStringLiteral("device-1");
    state.refreshToken = QStringLiteral("refresh");

    // Each call is wrapped so that it starts inside the try block below, one after another.
    const std::function<QCoro::Task<void>()> actions[] = {
        [&] { return HostPaths::save(store, state, false); },
        [&] { return HostPaths::save(store, state, true); },
        [&] { return HostPaths::clearPending(store); },
    };
    for (const auto& action : actions) {
        try {
            awaitTask(action());
            ADD_FAILURE() << "the home should be busy";
        } catch (const HostError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("host_busy"));
        }
    }
    EXPECT_EQ(store.items, itemsBefore);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("host.lock")});
}

} // namespace
