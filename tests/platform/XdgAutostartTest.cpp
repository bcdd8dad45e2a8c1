/*
 * Checks start at login through a desktop entry in a temporary configuration folder. The fixture
 * gives that folder to XdgAutostart and reads or plants the entry file directly, so each side is
 * checked against the other. Covered are how an existing entry is judged, what turning on and off
 * does to the file, how the program's path is quoted, and the error when the folder cannot be
 * made.
 */
#include "platform/XdgAutostart.h"
#include "client/api/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace XdgAutostartTestLocal {

class XdgAutostartTest : public testing::Test
{
protected:
    QString entryFile() const
    {
        return config.path() + QStringLiteral("/autostart/com.velquarin.voda.desktop");
    }

    void write(const QByteArray& content) const
    {
        // QFile does not create missing folders, and a new temporary folder has no autostart
        // folder yet.
        QDir().mkpath(config.path() + QStringLiteral("/autostart"));
        QFile file(entryFile());
        // A failed ASSERT returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray read() const
    {
        QFile file(entryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Must stay above autostart: members are initialised in the order of declaration, and the next
    // initialiser calls config.path().
    QTemporaryDir config;
    XdgAutostart autostart{config.path(), QStringLiteral("/opt/velquarin/velquarin-voda")};
};

TEST_F(XdgAutostartTest, OnMeansTheEntryExistsAndIsNotHidden)
{
    // Hidden counts only as an exact key in the [Desktop Entry] group, with spaces around the
    // equals sign allowed. Hidden=true under [Desktop Action x] and Hiddenish=true both leave the
    // entry on.
    const struct
    {
        const char* name;
        // No value means no file at all, which is a different case from a file with content.
        std::optional<QByteArray> entry;
        bool on;
    } rows[] = {
        {"no entry", std::nullopt, false},
        {"entry", "[Desktop Entry]\nType=Application\nExec=velquarin-voda\n", true},
        {"hidden", "[Desktop Entry]\nExec=velquarin-voda\nHidden=true\n", false},
        {"hidden, spaced", "[Desktop Entry]\nHidden = true\n", false},
        {"not hidden", "[Desktop Entry]\nHidden=false\n", true},
        {"hidden in another group", "[Desktop Entry]\nExec=a\n[Desktop Action x]\nHidden=true\n",
         true},
        {"another key", "[Desktop Entry]\nHiddenish=true\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the entry of the row before has to go first.
        QFile::remove(entryFile());
        if (row.entry)
            write(*row.entry);
        EXPECT_EQ(autostart.enabled(), row.on);
    }
}

TEST_F(XdgAutostartTest, TurningOnWritesAnEntryThatStartsThisProgramAndOffRemovesIt)
{
    // Starts from a hidden entry, so turning on has to replace the content and cannot stop at
    // finding a file there.
    write("[Desktop Entry]\nHidden=true\n");
    autostart.setEnabled(true);
    EXPECT_TRUE(autostart.enabled());
    const QByteArray entry = read();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nExec=/opt/velquarin/velquarin-voda\n"));
    EXPECT_FALSE(entry.contains("Hidden"));

    autostart.setEnabled(false);
    EXPECT_FALSE(autostart.enabled());
    EXPECT_FALSE(QFile::exists(entryFile()));
    // Off twice is still off.
    EXPECT_NO_THROW(autostart.setEnabled(false));
}

TEST(XdgAutostart, TheProgramsPathIsQuotedAsDesktopEntriesWantIt)
{
    // A plain path stays bare, and one with a space or a reserved character goes in double quotes.
    // Inside them a dollar sign, quote or backslash gets a backslash before it, and a percent sign
    // is doubled because a single one starts a field code: /opt/a$b/100% becomes /opt/a\$b/100%%.
    const struct
    {
        const char* program;
        const char* exec;
    } rows[] = {
        {"/usr/bin/velquarin-voda", "Exec=/usr/bin/velquarin-voda\n"},
        {"/home/ana/My Apps/voda", "Exec=\"/home/ana/My Apps/voda\"\n"},
        {"/opt/a$b/100%/\"q\"", "Exec=\"/opt/a\\$b/100%%/\\\"q\\\"\"\n"},
        {"/opt/back\\slash", "Exec=\"/opt/back\\\\slash\"\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.program);
        EXPECT_TRUE(XdgAutostart::entry(QString::fromUtf8(row.program)).contains(row.exec))
            << XdgAutostart::entry(QString::fromUtf8(row.program)).constData();
    }
}

TEST_F(XdgAutostartTest, AFolderThatCannotBeMadeIsRefusedWithASentence)
{
    // A file where the autostart folder should be.
    QFile blocker(config.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        autostart.setEnabled(true);
        // Reached only when nothing was thrown.
        FAIL() << "turned on";
    } catch (const Error& error) {
        EXPECT_TRUE(
            error.message().startsWith(QStringLiteral("Could not turn on start at login: ")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().endsWith(u'.'));
    }
    // The failed attempt must not leave the setting reading as on.
    EXPECT_FALSE(autostart.enabled());
}

} // namespace XdgAutostartTestLocal
