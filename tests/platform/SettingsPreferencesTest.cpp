/*
 * Runs SettingsPreferences on real files in temporary folders. The tests cover keys that hold
 * server addresses across a reopening, changes refused because the folder cannot be written, and a
 * lock file already lying beside the settings when the object is constructed. They look both at
 * what the object answers and at what is on disk.
 */
#include "platform/SettingsPreferences.h"
#include "tests/support/ReadOnlyFolder.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <memory>
#include <sys/file.h>

namespace {

TEST(SettingsPreferences, KeepsKeysWithServerAddressesApartAcrossRestarts)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("preferences.conf"));
    const QString withPort = QStringLiteral("alerts.https://vudi.example:8443.A");
    // Differs from the key above by one slash. QSettings folds repeated slashes into one, so as
    // raw keys the two would share one entry and the later false would replace the true.
    const QString oneSlash = QStringLiteral("alerts.https:/vudi.example:8443.A");
    {
        SettingsPreferences preferences(file);
        preferences.setValue(withPort, true);
        preferences.setValue(oneSlash, false);
        preferences.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    }
    SettingsPreferences preferences(file);
    EXPECT_TRUE(preferences.value(withPort).toBool());
    EXPECT_FALSE(preferences.value(oneSlash).toBool());
    // A missing key also gives false from toBool(), so this tells a stored false from no value.
    EXPECT_TRUE(preferences.value(oneSlash).isValid());
    EXPECT_EQ(preferences.value(QStringLiteral("appearance")), QStringLiteral("dark"));
    // The text before the first slash must not turn up as a key of its own.
    EXPECT_FALSE(preferences.value(QStringLiteral("alerts.https:")).isValid());

    preferences.remove(withPort);
    // In QSettings an empty key means every key of the current group. Here it must remove nothing,
    // which the two checks on the remaining keys show.
    preferences.remove(QString());
    EXPECT_FALSE(preferences.value(withPort).isValid());
    EXPECT_TRUE(preferences.value(oneSlash).isValid());
    EXPECT_EQ(preferences.value(QStringLiteral("appearance")), QStringLiteral("dark"));
}

// Gives empty bytes when the file cannot be opened, so a caller has to check for expected text
// before comparing two results.
QByteArray contents(const QString& file)
{
    QFile read(file);
    return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
}

TEST(SettingsPreferences, AChangeThatCannotBeWrittenIsRefusedAndWhatWasSavedStays)
{
    ReadOnlyFolder folder;
    const QString file = folder.filePath(QStringLiteral("preferences.ini"));
    const QString appearance = QStringLiteral("appearance");
    const QString ledger = QStringLiteral("background-alerts");
    SettingsPreferences preferences(file);
    // Saved while the folder still accepts writes, so the refusals below have an earlier value to
    // fall back to.
    ASSERT_TRUE(preferences.setValue(appearance, QStringLiteral("light")));
    const QByteArray saved = contents(file);
    ASSERT_TRUE(saved.contains("appearance=light"));

    folder.refuse();
    if (!folder.refuses())
        GTEST_SKIP() << "root writes in a read-only folder";
    EXPECT_FALSE(preferences.setValue(appearance, QStringLiteral("dark")));
    // A key that was never saved, unlike the one above: after the refusal it has to be absent, not
    // merely unchanged.
    EXPECT_FALSE(preferences.setValue(ledger, QStringLiteral("{}")));
    EXPECT_FALSE(preferences.remove(appearance));
    // What was saved, here and on disk.
    EXPECT_EQ(preferences.value(appearance), QStringLiteral("light"));
    EXPECT_FALSE(preferences.value(ledger).isValid());
    EXPECT_EQ(contents(file), saved);

    // Once the folder can be written again, the next change is saved, and none of the refused.
    folder.allow();
    EXPECT_TRUE(preferences.setValue(appearance, QStringLiteral("dark")));
    const QByteArray now = contents(file);
    EXPECT_TRUE(now.contains("appearance=dark")) << now.constData();
    // A refused change kept in memory would be written along with this successful one, and the key
    // would show up here.
    EXPECT_FALSE(now.contains("background-alerts")) << now.constData();
}

TEST(SettingsPreferences, ALockLeftEmptyByAKilledCopyIsRemovedAndALiveOneStays)
{
    enum class Lock
    {
        // A copy killed between making the lock file and writing its id into it.
        leftEmpty,
        // A copy that has just made it and not written its id yet.
        beingMade,
        heldByARunningCopy,
    };
    const struct
    {
        const char* lock;
        Lock kind;
    } locks[] = {{"left empty", Lock::leftEmpty},
                 {"being made", Lock::beingMade},
                 {"held by a running copy", Lock::heldByARunningCopy}};
    for (const auto& row : locks) {
        SCOPED_TRACE(row.lock);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("preferences.ini"));
        const QString lockFile = file + QStringLiteral(".lock");
        // Declared outside the branches, as is the QLockFile below, so that an open handle or a
        // held lock lasts until the end of the row.
        QFile empty(lockFile);
        std::unique_ptr<QLockFile> held;
        if (row.kind == Lock::heldByARunningCopy) {
            held = std::make_unique<QLockFile>(lockFile);
            // A timeout of 0 tries once without waiting. On success QLockFile has written its
            // owner's process id into the file, so this row's lock is not empty.
            ASSERT_TRUE(held->tryLock(0));
        } else {
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
            // Both remaining rows leave a file of zero bytes. They differ only in the flock, which
            // is held through the open handle in one and by nobody in the other.
            if (row.kind == Lock::leftEmpty)
                empty.close();
            else
                ASSERT_EQ(::flock(empty.handle(), LOCK_EX | LOCK_NB), 0);
        }

        SettingsPreferences preferences(file);
        // Checked before any value is set, so the constructor alone has to clear the abandoned
        // file and spare the other two.
        EXPECT_EQ(QFile::exists(lockFile), row.kind != Lock::leftEmpty);
        // Without it, the write does not wait for it to grow old.
        if (row.kind == Lock::leftEmpty) {
            // Only this row writes, since in the other two the lock is still held by someone.
            EXPECT_TRUE(preferences.setValue(QStringLiteral("appearance"), QStringLiteral("dark")));
        }
    }
}

} // namespace
