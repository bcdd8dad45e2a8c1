/*
 * Checks how PiRuntime::ensure settles on a Node program and a Pi folder without installing
 * anything. The fixture gives each test its own temporary home and Pi folder, runs the task to its
 * end and collects what it logs. The tests set or empty the two override variables, lay out files
 * and then check the paths found or the error raised. The release offered for download cannot be
 * reached, so a test that passes has not relied on a download.
 */
#include "client/api/JsonParseError.h"
#include "host/HostError.h"
#include "host/runtime/PiRuntime.h"
#include "tests/host/ScopedVariable.h"
#include "tests/host/runtime/RuntimeFiles.h"
#include "tests/support/AwaitTask.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <system_error>

using namespace RuntimeFiles;

namespace {

// A release that nothing answers: any download attempt fails the test with a transport error.
NodeRelease unreachable()
{
    return {QUrl(QStringLiteral("https://127.0.0.1:1")),
            {{NodeRelease::platformKey(), QString(64, u'0')}},
            QSslConfiguration::defaultConfiguration()};
}

class Ensure : public ::testing::Test
{
protected:
    // Only a path: nothing creates the folder beforehand, so ensure() has to cope with a home that
    // does not exist yet.
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString piFolder() const { return m_root.filePath(QStringLiteral("pi")); }

    void manifest(const QByteArray& json)
    {
        put(piFolder() + QStringLiteral("/package.json"), json);
    }

    // Waits for the task and lets its exception through, which the failure tests rely on. The
    // callback appends to the fixture, which outlives the call.
    PiRuntime ensure()
    {
        return awaitTask(PiRuntime::ensure(
            home(), [this](const QString& text) { logged.append(text); }, unreachable()));
    }

    QStringList logged;

private:
    // Deleted with its contents when the fixture goes, so no test sees another's files.
    QTemporaryDir m_root;
};

TEST_F(Ensure, WithBothOverridesNothingIsInstalledButTheFolderAndVersionAreChecked)
{
    manifest(R"({"name": "@earendil-works/pi-coding-agent", "version": "1.0.3"})");
    const ScopedVariable node("VELQUARIN_NODE", QByteArray("/nowhere/node"));
    const ScopedVariable pi("VELQUARIN_PI_ROOT", QFile::encodeName(piFolder()));

    const PiRuntime runtime = ensure();

    // No such file exists, so this shows that the Node override is taken as given, while the Pi
    // folder has its version read.
    EXPECT_EQ(runtime.node, QStringLiteral("/nowhere/node")) << "used unchecked";
    EXPECT_EQ(runtime.pi, piFolder());
    EXPECT_EQ(runtime.entry(), piFolder() + QStringLiteral("/dist/bundle/rpc-entry.js"));
    EXPECT_TRUE(QFileInfo(home() + QStringLiteral("/runtime")).isDir());
    // Octal 0700: only the owner may read, write or enter the folder.
    EXPECT_EQ(modeOf(home() + QStringLiteral("/runtime")), 0700);
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(Ensure, EmptyOverridesCountAsUnset)
{
    const QString runtime = home() + QStringLiteral("/runtime");
    const QString node = runtime + u'/' + NodeRelease::folderName() + QStringLiteral("/bin/node");
    const QString pi =
        runtime + QStringLiteral("/pi-1.0.3/node_modules/@earendil-works/pi-coding-agent");
    // Node and Pi are laid out where ensure() looks for its own copies, so with the overrides
    // empty it finds both and has nothing to fetch.
    put(node, fakeNode(), executableMode);
    put(pi + QStringLiteral("/dist/bundle/rpc-entry.js"), "");
    put(pi + QStringLiteral("/package.json"), R"({"version": "1.0.3"})");
    const ScopedVariable nodeOverride("VELQUARIN_NODE", QByteArray());
    const ScopedVariable piOverride("VELQUARIN_PI_ROOT", QByteArray());

    const PiRuntime found = ensure();

    EXPECT_EQ(found.node, node);
    EXPECT_EQ(found.pi, pi);
    EXPECT_TRUE(logged.isEmpty()) << "both were in place";
}

struct Manifest
{
    const char* name;
    const char* json;
    // The text the error message is expected to quote as the version found.
    const char* has;
};

void PrintTo(const Manifest& manifest, std::ostream* out)
{
    *out << manifest.name;
}

// Ensure already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class WrongVersion : public Ensure, public ::testing::WithParamInterface<Manifest>
{};

TEST_P(WrongVersion, FailsNamingWhatTheFolderHas)
{
    manifest(GetParam().json);
    const ScopedVariable node("VELQUARIN_NODE", QByteArray("/nowhere/node"));
    const ScopedVariable pi("VELQUARIN_PI_ROOT", QFile::encodeName(piFolder()));

    // Caught by hand because code, message and status are all compared. FAIL() covers a normal
    // return, and another exception type escapes and fails the test.
    try {
        ensure();
        FAIL() << "accepted";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("pi_version"));
        EXPECT_EQ(error.message(), QStringLiteral("Pi 1.0.3 is required; ") + piFolder() +
                                       QStringLiteral(" has ") + QString::fromUtf8(GetParam().has) +
                                       u'.');
        EXPECT_EQ(error.status(), 0);
    }
}

// The version must match exactly: "1.0.3 " with its trailing space is refused and quoted as it
// stands. The number 7 is quoted as 7, and a manifest without a version, or one that is an array,
// gives "none". The lambda turns each name into part of the test's name, so names must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(Manifests, WrongVersion,
                         ::testing::Values(Manifest{"Other", R"({"version": "1.0.0"})", "1.0.0"},
                                           Manifest{"Number", R"({"version": 7})", "7"},
                                           Manifest{"Missing", R"({"name": "pi"})", "none"},
                                           Manifest{"NotAnObject", R"(["1.0.3"])", "none"},
                                           Manifest{"Padded", R"({"version": "1.0.3 "})",
                                                    "1.0.3 "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ensure, AnUnreadableOrBrokenManifestIsPassedOn)
{
    const ScopedVariable node("VELQUARIN_NODE", QByteArray("/nowhere/node"));
    const ScopedVariable pi("VELQUARIN_PI_ROOT", QFile::encodeName(piFolder()));
    // This call has to come before manifest(): at this point no package.json exists, which gives a
    // system error, while the cut-off JSON written next gives a parse error.
    EXPECT_THROW(ensure(), std::system_error);
    manifest("{\"version\": ");
    EXPECT_THROW(ensure(), JsonParseError);
}

TEST_F(Ensure, AHomeThatCannotHoldTheRuntimeFolderFails)
{
    // With a plain file in the place of home, no runtime folder can be created beneath it.
    put(home(), "a file where the home folder should be");
    EXPECT_THROW(ensure(), std::system_error);
}

} // namespace
