/*
 * Runs PiRuntime::installPi with a shell script in npm's place, so no registry is needed. The
 * fixture puts the script beside a fake node, and the script writes what it was given to files
 * whose names start with the path in VELQUARIN_TEST_NPM_LOG. The tests call install() and then
 * read those files and the runtime folder. The last test runs no install: it checks the shipped
 * package.json and package-lock.json themselves.
 */
#include "host/HostError.h"
#include "host/runtime/PiRuntime.h"
#include "tests/host/ScopedVariable.h"
#include "tests/host/runtime/RuntimeFiles.h"
#include "tests/support/AwaitTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using namespace RuntimeFiles;

namespace {

// Stands in for npm where the test must see exactly how it is called: it records its
// arguments, folder, PATH and the files it was given, then builds a package or fails.
const QByteArray recordingNpm = R"(#!/bin/sh
log=$VELQUARIN_TEST_NPM_LOG
printf '%s\n' "$@" > "$log.arguments"
pwd -P > "$log.folder"
printf '%s' "$PATH" > "$log.path"
printf '%s\n' "$npm_config_registry" "$npm_config_cache" "$npm_config_offline" "$HOME" > "$log.settings"
cp package.json "$log.manifest"
cp package-lock.json "$log.lock"
[ -n "$VELQUARIN_TEST_NPM_EXIT" ] && exit "$VELQUARIN_TEST_NPM_EXIT"
pi=node_modules/@earendil-works/pi-coding-agent
mkdir -p "$pi/dist/bundle"
printf '{"version": "1.0.3"}' > "$pi/package.json"
: > "$pi/dist/bundle/rpc-entry.js"
)";

class PiInstall : public ::testing::Test
{
protected:
    // log() is built from m_root, so m_root has to be declared before m_log. The runtime folder is
    // created empty, so what a test finds in it was put there by the test or the install.
    PiInstall() : m_log("VELQUARIN_TEST_NPM_LOG", QFile::encodeName(log()))
    {
        put(node(), fakeNode(), executableMode);
        put(nodeBin() + QStringLiteral("/npm"), recordingNpm, executableMode);
        QDir().mkpath(runtime());
    }

    QString runtime() const { return m_root.filePath(QStringLiteral("runtime")); }
    QString nodeBin() const { return m_root.filePath(QStringLiteral("node/bin")); }
    QString node() const { return nodeBin() + QStringLiteral("/node"); }
    QString log() const { return m_root.filePath(QStringLiteral("npm")); }
    // The version is written out here, in the script and in the expected log text; all of them
    // have to follow when the pinned version changes.
    QString root() const { return runtime() + QStringLiteral("/pi-1.0.3"); }
    QString package() const
    {
        return root() + QStringLiteral("/node_modules/@earendil-works/pi-coding-agent");
    }
    QString entry() const { return package() + QStringLiteral("/dist/bundle/rpc-entry.js"); }
    // The script writes the arguments before it looks at the exit status it should give, so an npm
    // made to fail also counts as having run.
    bool npmRan() const { return QFileInfo::exists(log() + QStringLiteral(".arguments")); }

    QString install(const QString& resources = PiRuntime::piResources())
    {
        return awaitTask(PiRuntime::installPi(
            runtime(), node(), [this](const QString& text) { logged.append(text); }, resources));
    }

    // Makes a resource folder with just the named files. mkpath() is there for the empty list,
    // where no put() would create the folder. Files from an earlier call in the same test stay, so
    // later calls can only add to them.
    QString resources(const QStringList& names)
    {
        const QString folder = m_root.filePath(QStringLiteral("resources"));
        for (const QString& name : names)
            put(folder + u'/' + name, "{}");
        QDir().mkpath(folder);
        return folder;
    }

    QStringList logged;

private:
    QTemporaryDir m_root;
    ScopedVariable m_log;
};

TEST_F(PiInstall, RunsNpmCiInAStagingFolderWithTheShippedFilesThenPublishes)
{
    EXPECT_EQ(install(), package());

    EXPECT_EQ(read(log() + QStringLiteral(".arguments")),
              "ci\n--omit=dev\n--ignore-scripts\n--no-audit\n--no-fund\n");
    // The PATH is built anew and not taken from the caller. npm finds node through PATH, so the
    // folder of the given node has to come first.
    EXPECT_EQ(read(log() + QStringLiteral(".path")),
              QFile::encodeName(nodeBin()) + ":/usr/bin:/bin");
    // The script reports its folder with pwd -P, which resolves links. The expected path has to be
    // resolved too, or the test fails where the temporary folder lies behind a link.
    const QString realRuntime = QFileInfo(runtime()).canonicalFilePath();
    // The staging folder lies inside the runtime folder, which keeps the final rename on one file
    // system. Its name ends in 36 capital hex digits and dashes, the form of a UUID without
    // braces.
    EXPECT_THAT(QString::fromUtf8(read(log() + QStringLiteral(".folder"))).trimmed().toStdString(),
                ::testing::MatchesRegex(realRuntime.toStdString() + "/\\.stage-[0-9A-F-]{36}"));
    EXPECT_EQ(read(log() + QStringLiteral(".manifest")),
              read(PiRuntime::piResources() + QStringLiteral("/package.json")));
    EXPECT_EQ(read(log() + QStringLiteral(".lock")),
              read(PiRuntime::piResources() + QStringLiteral("/package-lock.json")));
    EXPECT_EQ(modeOf(root()), 0700) << "the staging folder, renamed";
    EXPECT_TRUE(QFileInfo::exists(entry()));
    EXPECT_EQ(entries(runtime()), QStringList{QStringLiteral("pi-1.0.3")});
    EXPECT_EQ(logged, QStringList{QStringLiteral("Installing Pi 1.0.3\u2026")});
}

// A computer that cannot reach the npm registry points npm at a mirror or an offline cache
// with npm's own settings, which must reach it.
TEST_F(PiInstall, NpmKeepsThePersonsOwnSettings)
{
    const ScopedVariable registry("npm_config_registry", QByteArray("https://npm.mirror.test/"));
    const ScopedVariable cache("npm_config_cache", QByteArray("/srv/npm-cache"));
    const ScopedVariable offline("npm_config_offline", QByteArray("true"));

    EXPECT_EQ(install(), package());

    // The lines come in the order the script prints them. HOME is compared with the test's own
    // value, because npm looks there for the person's .npmrc.
    EXPECT_EQ(read(log() + QStringLiteral(".settings")),
              "https://npm.mirror.test/\n/srv/npm-cache\ntrue\n" + qgetenv("HOME") + "\n");
}

TEST_F(PiInstall, AnInstallWithItsEntryIsReusedWithoutNpm)
{
    // An empty file will do: the entry only has to exist, its content is not looked at.
    put(entry(), "");

    EXPECT_EQ(install(), package());

    EXPECT_FALSE(npmRan());
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(PiInstall, AnInstallWithoutItsEntryIsReplaced)
{
    // The package names the right version but has no entry, so the version alone must not make it
    // count as installed. The stale file shows that the whole folder is replaced and not merged
    // with the new one.
    put(package() + QStringLiteral("/package.json"), R"({"version": "1.0.3"})");
    put(root() + QStringLiteral("/stale"), "left over");

    EXPECT_EQ(install(), package());

    EXPECT_TRUE(npmRan());
    EXPECT_TRUE(QFileInfo::exists(entry()));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/stale")));
}

TEST_F(PiInstall, AFailingNpmLeavesNothingNew)
{
    // The script exits with 3 after recording its call and before it builds a package; the 3 has
    // to appear in the message.
    const ScopedVariable failing("VELQUARIN_TEST_NPM_EXIT", QByteArray("3"));
    try {
        install();
        FAIL() << "installed";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("install_failed"));
        EXPECT_EQ(error.message(), QStringLiteral("npm ci failed (3)."));
        EXPECT_EQ(error.status(), 0);
    }
    EXPECT_EQ(entries(runtime()), QStringList());
}

TEST_F(PiInstall, AMissingResourceIsNamedAndNothingRuns)
{
    // With neither file present, package.json is the one named. The second case adds it to the
    // same folder, so the cases have to stay in this order.
    const struct
    {
        QStringList present;
        QString message;
    } cases[] = {
        {{}, QStringLiteral("package.json is missing.")},
        {{QStringLiteral("package.json")}, QStringLiteral("package-lock.json is missing.")},
    };
    for (const auto& missing : cases) {
        try {
            install(resources(missing.present));
            // Unlike FAIL(), this does not return, so the other case still runs.
            ADD_FAILURE() << "installed";
        } catch (const HostError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("missing_resource"));
            EXPECT_EQ(error.message(), missing.message);
        }
        EXPECT_FALSE(npmRan());
        EXPECT_EQ(entries(runtime()), QStringList());
    }
}

TEST(PiResources, TheShippedLockFilePinsThePiVersionWithIntegrity)
{
    const QJsonObject manifest =
        QJsonDocument::fromJson(read(PiRuntime::piResources() + QStringLiteral("/package.json")))
            .object();
    // The dependency must equal the version exactly. A range such as ^1.0.3 would fail here.
    EXPECT_EQ(manifest.value(QLatin1String("dependencies"))
                  .toObject()
                  .value(QLatin1String("@earendil-works/pi-coding-agent"))
                  .toString(),
              PiRuntime::piVersion());

    const QJsonObject lock = QJsonDocument::fromJson(read(PiRuntime::piResources() +
                                                          QStringLiteral("/package-lock.json")))
                                 .object();
    const QJsonObject packages = lock.value(QLatin1String("packages")).toObject();
    EXPECT_EQ(packages.value(QLatin1String("node_modules/@earendil-works/pi-coding-agent"))
                  .toObject()
                  .value(QLatin1String("version"))
                  .toString(),
              PiRuntime::piVersion());
    // Without a package besides the project itself, the loop below would check nothing and still
    // pass.
    ASSERT_GT(packages.size(), 1);
    for (auto it = packages.begin(); it != packages.end(); ++it) {
        // In npm's lock file the empty key is the project itself, which is not downloaded and so
        // has no integrity value.
        if (it.key().isEmpty())
            continue;
        // A missing value reads as an empty string, so a package without integrity fails just like
        // one with a weaker hash.
        const QString integrity =
            it.value().toObject().value(QLatin1String("integrity")).toString();
        EXPECT_TRUE(integrity.startsWith(QLatin1String("sha512-"))) << it.key().toStdString();
    }
}

} // namespace
