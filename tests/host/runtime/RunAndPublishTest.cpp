/*
 * Runs real programs through PiRuntime::run and moves real folders with PiRuntime::publish, then
 * checks what comes back. The run tests await the coroutine and look either for no exception or
 * for a HostError, which failureOf turns into a value. The shell scripts in them do the checking
 * inside the child and report through their exit status. The publish tests build a staged and a
 * final folder under one temporary root and read the files afterwards to see which copy won.
 */
#include "host/HostError.h"
#include "host/runtime/PiRuntime.h"
#include "tests/host/ScopedVariable.h"
#include "tests/host/runtime/RuntimeFiles.h"
#include "tests/support/AwaitTask.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>

using namespace RuntimeFiles;

namespace {

QString sh()
{
    return QStringLiteral("/bin/sh");
}

// A success comes back as the code "none", so a caller that expects "install_failed" fails with a
// readable difference. Exceptions of other types pass through to the test.
HostError failureOf(QCoro::Task<void> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const HostError& error) {
        return error;
    }
    return HostError(QStringLiteral("none"), QStringLiteral("it succeeded"));
}

struct Failing
{
    const char* name;
    const char* program;
    QStringList arguments;
    const char* message;
};

// GoogleTest finds this by its name and prints the case's name instead of the bytes of the struct.
void PrintTo(const Failing& failing, std::ostream* out)
{
    *out << failing.name;
}

class RunFailure : public ::testing::TestWithParam<Failing>
{};

TEST_P(RunFailure, NamesTheProgramItsFirstArgumentAndTheStatus)
{
    const Failing failing = GetParam();
    const HostError error =
        failureOf(PiRuntime::run(QString::fromUtf8(failing.program), failing.arguments));
    EXPECT_EQ(error.code(), QStringLiteral("install_failed"));
    EXPECT_EQ(error.message(), QString::fromUtf8(failing.message));
    EXPECT_EQ(error.status(), 0);
}

// The expected text joins the program's name without its folder, the first argument and a number:
// "/bin/sh" with "-c" and "exit 2" gives "sh -c failed (2)." Without arguments their place stays
// empty, which leaves two blanks after "false". For the shell that kills itself, the signal number
// 9 stands where the exit status would.
INSTANTIATE_TEST_SUITE_P(
    Commands, RunFailure,
    ::testing::Values(Failing{"StatusTwo",
                              "/bin/sh",
                              {QStringLiteral("-c"), QStringLiteral("exit 2")},
                              "sh -c failed (2)."},
                      Failing{"NoArguments", "/bin/false", {}, "false  failed (1)."},
                      Failing{"Killed",
                              "/bin/sh",
                              {QStringLiteral("-c"), QStringLiteral("kill -9 $$")},
                              "sh -c failed (9)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Run, AProgramThatCannotStartIsAnInstallFailure)
{
    const HostError error = failureOf(PiRuntime::run(QStringLiteral("/nonexistent/npm"), {}));
    EXPECT_EQ(error.code(), QStringLiteral("install_failed"));
    EXPECT_THAT(error.message().toStdString(),
                ::testing::StartsWith("Could not start /nonexistent/npm"));
}

TEST(Run, RunsInTheFolderWithTheGivenVariablesOverTheInheritedOnes)
{
    QTemporaryDir folder;
    const ScopedVariable inherited("VELQUARIN_RUN_INHERITED", QByteArray("kept"));
    const ScopedVariable replaced("VELQUARIN_RUN_REPLACED", QByteArray("old"));
    // Each check must hold or the shell exits with 7, which run reports as a HostError. The
    // replaced variable proves that a given value beats the inherited one.
    const QString script =
        QStringLiteral("test \"$(pwd -P)\" = \"$1\" && test \"$VELQUARIN_RUN_INHERITED\" = kept && "
                       "test \"$VELQUARIN_RUN_REPLACED\" = new && test \"$VELQUARIN_RUN_ADDED\" = "
                       "added || exit 7");
    // pwd -P prints the path with links resolved, so the expected path must be resolved too, in
    // case the temporary folder lies behind a link.
    const QString real = QFileInfo(folder.path()).canonicalFilePath();
    const PiRuntime::Environment environment{
        {QStringLiteral("VELQUARIN_RUN_REPLACED"), QStringLiteral("new")},
        {QStringLiteral("VELQUARIN_RUN_ADDED"), QStringLiteral("added")}};

    // The word after the script becomes $0, so the extra "sh" is needed for the folder to arrive
    // as $1.
    EXPECT_NO_THROW(
        awaitTask(PiRuntime::run(sh(), {QStringLiteral("-c"), script, QStringLiteral("sh"), real},
                                 folder.path(), environment)));
}

TEST(Run, WithoutVariablesTheChildInheritsTheHostsEnvironment)
{
    const ScopedVariable inherited("VELQUARIN_RUN_INHERITED", QByteArray("kept"));
    EXPECT_NO_THROW(awaitTask(PiRuntime::run(
        sh(), {QStringLiteral("-c"), QStringLiteral("test \"$VELQUARIN_RUN_INHERITED\" = kept")})));
}

TEST(Run, ArgumentsReachTheProgramUnchanged)
{
    // No shell between: a blank, a quote and a dollar sign stay what they are.
    const QString odd = QStringLiteral("a b'c$HOME;d");
    // If the text were split at its blank, $1 would be "a" and $2 the rest, and the comparison
    // would fail.
    EXPECT_NO_THROW(awaitTask(
        PiRuntime::run(sh(), {QStringLiteral("-c"), QStringLiteral("test \"$1\" = \"$2\""),
                              QStringLiteral("sh"), odd, odd})));
}

// The entry file decides what publish does with a final folder that already exists: with it the
// folder counts as a finished install, without it as a leftover.
class Publish : public ::testing::Test
{
protected:
    QString stage() const { return m_root.filePath(QStringLiteral(".stage-X/pi")); }
    QString final() const { return m_root.filePath(QStringLiteral("pi")); }
    QString entry() const { return final() + QStringLiteral("/entry.js"); }

    void staged() { put(stage() + QStringLiteral("/entry.js"), "new"); }

private:
    QTemporaryDir m_root;
};

TEST_F(Publish, MovesTheStagedFolderIntoPlace)
{
    staged();
    PiRuntime::publish(stage(), final(), entry());
    EXPECT_EQ(read(entry()), "new");
    EXPECT_FALSE(QFileInfo::exists(stage()));
}

TEST_F(Publish, KeepsAFinishedInstallThatWonTheRace)
{
    staged();
    // "other" differs from the staged "new", so the content shows which install was kept.
    put(entry(), "other");
    put(final() + QStringLiteral("/more"), "other");

    PiRuntime::publish(stage(), final(), entry());

    EXPECT_EQ(read(entry()), "other");
    EXPECT_TRUE(QFileInfo::exists(stage())) << "left to its owner's clean-up";
}

TEST_F(Publish, ReplacesAFinalFolderWithoutItsEntry)
{
    staged();
    // No entry.js here, so the final folder is replaced as a whole. A merge would leave "leftover"
    // in the listing below.
    put(final() + QStringLiteral("/leftover"), "old");

    PiRuntime::publish(stage(), final(), entry());

    EXPECT_EQ(entries(final()), QStringList{QStringLiteral("entry.js")});
    EXPECT_EQ(read(entry()), "new");
}

TEST_F(Publish, FailsWhenThereIsNothingToMove)
{
    try {
        PiRuntime::publish(stage(), final(), entry());
        // FAIL also returns from the test, so a publish that ends normally cannot pass.
        FAIL() << "published";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("install_failed"));
        EXPECT_EQ(error.message(),
                  QStringLiteral("Could not move the install into ") + final() + u'.');
    }
}

} // namespace
