/*
 * Starts two processes of the application at nearly the same moment in one temporary home and
 * expects one to end normally with code 0 while the other keeps running. The parameter says
 * whether the two share a runtime folder or get one each. The fixture owns the home, and `start`
 * builds an environment that points into it, so the copies meet there and not in the data of the
 * person running the tests. The home lasts for the whole test, so later pairs find what earlier
 * pairs left in it.
 */
#include "tests/support/ApplicationProcess.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Two copies of the application started at the same moment by the same person: the desktop
// opening a link while the application starts, a second login session beside the first.
struct Copies
{
    const char* name;
    bool sameRuntimeFolder;
};

void PrintTo(const Copies& copies, std::ostream* out)
{
    *out << copies.name;
}

class TwoCopiesTest : public testing::TestWithParam<Copies>
{
protected:
    std::unique_ptr<QProcess> start(const QString& runtime, const QStringList& arguments)
    {
        QDir(home.path()).mkpath(runtime);
        // The XDG rules ask for a runtime folder that belongs to its user with no access for
        // others, so group and world bits are cleared.
        QFile(home.filePath(runtime))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Inherited values would lead the copies out of the temporary home or to the real desktop
        // session. With XDG_DATA_HOME gone, the standard default is `.local/share` under HOME, the
        // same folder that is handed to `startApplication` below.
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
              "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "VELQUARIN_HOST_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(runtime));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return startApplication(home.filePath(u".local/share"_s), arguments, environment);
    }

    QTemporaryDir home;
};

INSTANTIATE_TEST_SUITE_P(Sessions, TwoCopiesTest,
                         testing::Values(Copies{"one_session", true},
                                         Copies{"two_runtime_folders", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TwoCopiesTest, OneRunsAndTheOtherHandsItsLinkOver)
{
    // A few pairs, each started at once: whichever wins, the other hands over.
    for (int pair = 0; pair < 3; ++pair) {
        const QString first = QStringLiteral("run-%1").arg(pair);
        // For pair 1 this gives "run-1" twice, or "run-1" and "run-1b".
        const QString second = GetParam().sameRuntimeFolder ? first : first + QStringLiteral("b");
        std::unique_ptr<QProcess> copies[] = {
            start(first, {}), start(second, {QStringLiteral("velquarin-code://chat/1")})};
        // A process that never started is also NotRunning and would pass for the copy that ended.
        for (const auto& copy : copies)
            ASSERT_TRUE(copy->waitForStarted());

        ASSERT_TRUE(waitUntil(
            [&] {
                return copies[0]->state() == QProcess::NotRunning ||
                       copies[1]->state() == QProcess::NotRunning;
            },
            60'000))
            << "both copies still run";
        QProcess& ended = *copies[copies[0]->state() == QProcess::NotRunning ? 0 : 1];
        // If both ended, this is the second copy, and the Running check below fails.
        QProcess& running = *copies[copies[0]->state() == QProcess::NotRunning ? 1 : 0];
        EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ended.exitCode(), 0) << "pair " << pair;
        EXPECT_EQ(running.state(), QProcess::Running) << "pair " << pair;
        // The survivor must be gone before the next pair starts, or it would take part in that
        // race in the same home.
        running.kill();
        running.waitForFinished();
    }
}

} // namespace
