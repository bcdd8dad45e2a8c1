/*
 * Runs the Git wrapper against real repositories which the tests build on disk. A test writes and
 * commits files through its own GitSandbox, calls the wrapper, and then mostly asks Git itself,
 * through GitSandbox::git, what came of it, so a wrong result cannot be hidden by the wrapper that
 * made it. Order matters within a test: commits, file times and environment variables are set up
 * before the call that is meant to see them. Refusals are compared as whole HostError values, code
 * and message together.
 */
#include "host/files/Git.h"
#include "host/HostError.h"
#include "host/files/Folders.h"
#include "tests/host/files/GitSandbox.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace GitTestLocal {

namespace {

// Gives back the HostError that the action threw. An action that returns normally yields the
// made-up code "none", so a missing refusal shows up as a failed comparison with both errors in
// view. Exceptions of other types pass through and fail the test.
HostError refusalOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const HostError& error) {
        return error;
    }
    return HostError(QStringLiteral("none"), QStringLiteral("nothing was thrown"));
}

// Expected both for a base that does not resolve to a commit and for a repository that has no
// commit yet.
const HostError badBase(QStringLiteral("bad_base"),
                        QStringLiteral("The base is not a commit of this repository."));

// A file that cannot be opened reads as "<missing>", which keeps it apart from a file that is
// there but empty.
QByteArray contentOf(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(Git, RunGivesTheExitStatusAndOutputAndTextDropsOneNewline)
{
    const GitSandbox sandbox;
    const QString repo = sandbox.repository();
    const GitResult version = Git::run({QStringLiteral("--version")}, repo);
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith("git version "));
    EXPECT_TRUE(version.out.endsWith('\n'));

    // Nothing has been committed yet, so HEAD names no commit and Git exits with an error. run()
    // hands that status back, while text() turns it into nullopt.
    const GitResult failed = Git::run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, repo);
    EXPECT_NE(failed.status, 0);
    EXPECT_EQ(Git::text({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, repo), std::nullopt);
    // Git ends this path with a newline; equality with the bare path shows that text() took it
    // off.
    EXPECT_EQ(Git::text({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, repo),
              repo);
    // A folder that does not exist cannot be worked in: Git is not launched at all.
    EXPECT_EQ(Git::run({QStringLiteral("--version")}, sandbox.path(QStringLiteral("none"))).status,
              -1);
}

TEST(Git, RunAddsTheCallersVariablesAndNeverPromptsOrTranslates)
{
    const GitSandbox sandbox;
    const QString repo = sandbox.repository();
    // Sets the opposite of the value expected below, so the 0 cannot simply have come from the
    // test's own environment.
    const ScopedVariable prompt("GIT_TERMINAL_PROMPT", QByteArray("1"));
    // The author name has to reach Git. The locale has to lose against the wrapper's own setting,
    // even though the caller asked for it.
    const Git::Environment env{{QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Someone")},
                               {QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8")}};
    // Git prints the identity as name, address and time, so the part before the first space is the
    // name. A failed call compares as an empty string here.
    EXPECT_EQ(Git::text({QStringLiteral("var"), QStringLiteral("GIT_AUTHOR_IDENT")}, repo, env)
                  .value_or(QString())
                  .section(QLatin1Char(' '), 0, 0),
              QStringLiteral("Someone"));
    // Git's alias runs `env` as its child, which shows what Git itself was given.
    const QString seen =
        QLatin1Char('\n') +
        Git::text({QStringLiteral("-c"), QStringLiteral("alias.env=!env"), QStringLiteral("env")},
                  repo, env)
            .value_or(QString()) +
        QLatin1Char('\n');
    // The newlines put around the output let a whole line match, even the first or last one.
    // Without them "LC_ALL=C" would also be found in "LC_ALL=C.UTF-8".
    EXPECT_TRUE(seen.contains(QStringLiteral("\nGIT_TERMINAL_PROMPT=0\n")));
    EXPECT_TRUE(seen.contains(QStringLiteral("\nLC_ALL=C\n")));
}

struct BaseRow
{
    const char* name;
    // nullopt means that the caller named no base, which has to give HEAD.
    std::optional<QString> base;
    // Which commit it names: "first", "second", or empty for a refusal.
    const char* commit;
};

// GoogleTest finds this overload by the argument's namespace and prints the row's name in a
// failure, not the raw bytes of the struct.
void PrintTo(const BaseRow& row, std::ostream* out)
{
    *out << row.name;
}

class GitWorktreeBase : public testing::TestWithParam<BaseRow>
{};

TEST_P(GitWorktreeBase, ResolvesToACommitOrRefusesBadBase)
{
    const GitSandbox sandbox;
    const QString repo = sandbox.repository();
    sandbox.write(QStringLiteral("repo/one.txt"), "1\n");
    const QString first = GitSandbox::commitAll(repo);
    // The tag and the branch are put on the first commit before the second is made. A worktree
    // that ignored its base and took HEAD would then show the second commit and fail those rows.
    GitSandbox::git({QStringLiteral("tag"), QStringLiteral("v1")}, repo);
    GitSandbox::git({QStringLiteral("branch"), QStringLiteral("old")}, repo);
    sandbox.write(QStringLiteral("repo/two.txt"), "2\n");
    const QString second = GitSandbox::commitAll(repo);

    const BaseRow& row = GetParam();
    const QString chat = QStringLiteral("chat-0001-x");
    // An empty string has its terminator as first character, so this picks the rows that expect a
    // refusal.
    if (!row.commit[0]) {
        EXPECT_EQ(refusalOf([&] { Git::worktree(repo, chat, row.base); }), badBase);
        // The refusal has to come without a worktree folder left behind.
        EXPECT_FALSE(QFileInfo::exists(sandbox.hostHome() + QStringLiteral("/worktrees/") + chat));
        return;
    }
    const Worktree made = Git::worktree(repo, chat, row.base);
    EXPECT_EQ(made.path, sandbox.hostHome() + QStringLiteral("/worktrees/") + chat);
    EXPECT_EQ(made.cwd, made.path);
    // The branch takes the first eight characters of the chat id: "chat-0001-x" gives "chat-000".
    EXPECT_EQ(made.branch, QStringLiteral("velquarin/chat-000"));
    // The wrapping in QLatin1String makes this a comparison of text; two plain char pointers would
    // be compared by address.
    EXPECT_EQ(made.base, QLatin1String(row.commit) == QLatin1String("first") ? first : second);
    // The reported base is not enough by itself: the new worktree has to have that commit checked
    // out.
    EXPECT_EQ(GitSandbox::git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, made.path),
              made.base);
    EXPECT_EQ(Folders::identity(sandbox.hostHome() + QStringLiteral("/worktrees")).has_value(),
              true);
}

// Tree and Blob name objects that exist but are not commits. The last two rows look like
// command-line options, and have to be refused as a base like a name that does not exist.
INSTANTIATE_TEST_SUITE_P(Bases, GitWorktreeBase,
                         testing::Values(BaseRow{"NoBaseIsHead", std::nullopt, "second"},
                                         BaseRow{"Tag", QStringLiteral("v1"), "first"},
                                         BaseRow{"Branch", QStringLiteral("old"), "first"},
                                         BaseRow{"Tree", QStringLiteral("HEAD^{tree}"), ""},
                                         BaseRow{"Blob", QStringLiteral("HEAD:one.txt"), ""},
                                         BaseRow{"Missing", QStringLiteral("no-such-thing"), ""},
                                         BaseRow{"Option", QStringLiteral("--all"), ""},
                                         BaseRow{"ShortOption", QStringLiteral("-h"), ""}),
                         [](const testing::TestParamInfo<BaseRow>& info) {
                             // GoogleTest builds the test's name from this, so row names must be
                             // unique and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(Git, WorktreeNeedsARepositoryWithACommit)
{
    const GitSandbox sandbox;
    const QString plain = sandbox.folder(QStringLiteral("plain"));
    EXPECT_EQ(refusalOf([&] { Git::worktree(plain, QStringLiteral("chat-1"), std::nullopt); }),
              HostError(QStringLiteral("workspace_not_git"),
                        QStringLiteral("This folder is not a Git repository.")));
    // This one is a repository, but its HEAD has no commit to start from, so the refusal is about
    // the base and not about the folder.
    const QString empty = sandbox.repository(QStringLiteral("empty"));
    EXPECT_EQ(refusalOf([&] { Git::worktree(empty, QStringLiteral("chat-1"), std::nullopt); }),
              badBase);
}

TEST(Git, ASecondWorktreeForTheChatOrItsBranchIsRefused)
{
    const GitSandbox sandbox;
    const QString repo = sandbox.repository();
    // Without this commit, HEAD would not resolve and the first worktree below would be refused as
    // a bad base.
    GitSandbox::commitAll(repo);
    // Takes both the folder "chat-0001-a" and the branch "velquarin/chat-000". The two calls that
    // follow collide with one of these at a time.
    Git::worktree(repo, QStringLiteral("chat-0001-a"), std::nullopt);
    EXPECT_EQ(refusalOf([&] { Git::worktree(repo, QStringLiteral("chat-0001-a"), std::nullopt); }),
              HostError(QStringLiteral("worktree_exists"),
                        QStringLiteral("A worktree for this session already exists.")));
    // Same first eight characters, same branch name.
    EXPECT_EQ(refusalOf([&] { Git::worktree(repo, QStringLiteral("chat-0001-b"), std::nullopt); }),
              HostError(QStringLiteral("git_unavailable"),
                        QStringLiteral("Git could not create the worktree.")));
}

TEST(Git, AWorktreeKeepsTheSubfolderOrIsRemovedWhenTheCommitLacksIt)
{
    const GitSandbox sandbox;
    const QString repo = sandbox.repository();
    sandbox.write(QStringLiteral("repo/README"), "r\n");
    // This commit holds only README; the app folder comes with the next one. It serves as the base
    // that lacks the subfolder.
    const QString before = GitSandbox::commitAll(repo);
    sandbox.write(QStringLiteral("repo/app/main.c"), "int main;\n");
    GitSandbox::commitAll(repo);
    const QString app = repo + QStringLiteral("/app");

    // Called from inside the repository. The worktree still covers all of it, and cwd points to
    // the same relative place within, here "/app".
    const Worktree made = Git::worktree(app, QStringLiteral("chat-a"), std::nullopt);
    EXPECT_EQ(made.cwd, made.path + QStringLiteral("/app"));
    EXPECT_TRUE(QFileInfo::exists(made.cwd + QStringLiteral("/main.c")));

    const QString gone = sandbox.hostHome() + QStringLiteral("/worktrees/chat-b");
    // The commit itself is valid, so the missing folder can be noticed only after its tree is
    // known. The checks below require that nothing of the attempt remains.
    EXPECT_EQ(refusalOf([&] { Git::worktree(app, QStringLiteral("chat-b"), before); }),
              HostError(QStringLiteral("workspace_unavailable"),
                        QStringLiteral("The folder does not exist at that commit, or leads "
                                       "outside the worktree.")));
    EXPECT_FALSE(QFileInfo::exists(gone));
    // Deleting the folder alone would leave Git's record of the worktree, and the list would still
    // name it.
    EXPECT_FALSE(
        GitSandbox::git({QStringLiteral("worktree"), QStringLiteral("list")}, repo).contains(gone));
}

TEST(Git, RemoveWorktreeRemovesItEvenWithChangesAndKeepsTheBranch)
{
    const GitSandbox sandbox;
    const QString repo = sandbox.repository();
    GitSandbox::commitAll(repo);
    const Worktree made = Git::worktree(repo, QStringLiteral("chat-1"), std::nullopt);
    // An untracked file is enough for a plain "git worktree remove" to refuse, so the removal has
    // to be forced.
    sandbox.write(QStringLiteral("host/worktrees/chat-1/dirty.txt"), "d");
    Git::removeWorktree(made.path, repo);
    EXPECT_FALSE(QFileInfo::exists(made.path));
    // Git marks a branch that is checked out in another worktree with "+". Equality with the bare
    // name shows that the branch exists and is no longer held by the removed worktree.
    EXPECT_EQ(
        GitSandbox::git({QStringLiteral("branch"), QStringLiteral("--list"), made.branch}, repo)
            .trimmed(),
        made.branch);
}

TEST(Git, SnapshotOfACleanTreeIsHeadsTree)
{
    const GitSandbox sandbox;
    const QString repo = sandbox.repository();
    sandbox.write(QStringLiteral("repo/a.txt"), "a\n");
    sandbox.write(QStringLiteral("repo/sub/b.txt"), "b\n");
    GitSandbox::commitAll(repo);
    // A tree id is computed from names, modes and contents. Equal ids therefore mean equal trees,
    // and one comparison covers all the files.
    const QString head =
        GitSandbox::git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}, repo);
    EXPECT_EQ(Git::snapshot(repo), head);
    // A snapshot asked for in a subfolder still covers the whole repository; one limited to sub
    // would lack a.txt and have another id.
    EXPECT_EQ(Git::snapshot(repo + QStringLiteral("/sub")), head);
    EXPECT_TRUE(sandbox.leftIndexes().isEmpty());
}

TEST(Git, SnapshotCountsUntrackedFilesButNotIgnoredOnesAndLeavesTheIndexAlone)
{
    const GitSandbox sandbox;
    const QString repo = sandbox.repository();
    sandbox.write(QStringLiteral("repo/.gitignore"), "*.log\n");
    sandbox.write(QStringLiteral("repo/a.txt"), "a\n");
    GitSandbox::commitAll(repo);
    // From here a.txt has three versions: "a" in HEAD, "staged" in the index and "worktree" on
    // disk. The content found in the snapshot thus tells which one was read.
    sandbox.write(QStringLiteral("repo/a.txt"), "staged\n");
    GitSandbox::git({QStringLiteral("add"), QStringLiteral("a.txt")}, repo);
    sandbox.write(QStringLiteral("repo/a.txt"), "worktree\n");
    const QString indexFile = repo + QStringLiteral("/.git/index");
    // Taken before the first snapshot, to be compared byte for byte at the end.
    const QByteArray index = contentOf(indexFile);
    const QString status =
        GitSandbox::git({QStringLiteral("status"), QStringLiteral("--porcelain")}, repo);

    const std::optional<QString> plain = Git::snapshot(repo);
    ASSERT_TRUE(plain);
    EXPECT_EQ(GitSandbox::git({QStringLiteral("show"), *plain + QStringLiteral(":a.txt")}, repo),
              QStringLiteral("worktree"));
    sandbox.write(QStringLiteral("repo/debug.log"), "ignored");
    // An ignored file leaves the tree id as it was.
    EXPECT_EQ(Git::snapshot(repo), plain);
    sandbox.write(QStringLiteral("repo/new.txt"), "untracked");
    const std::optional<QString> untracked = Git::snapshot(repo);
    // The value is dereferenced below, so a failed snapshot has to end the test here.
    ASSERT_TRUE(untracked);
    EXPECT_NE(untracked, plain);
    EXPECT_EQ(
        GitSandbox::git({QStringLiteral("show"), *untracked + QStringLiteral(":new.txt")}, repo),
        QStringLiteral("untracked"));

    // Had the snapshot staged files in the repository's own index, the "staged" version of a.txt
    // would be lost from it.
    EXPECT_EQ(contentOf(indexFile), index);
    // The one change in status is the new file: a.txt is still both staged and modified, and
    // debug.log stays ignored.
    EXPECT_EQ(GitSandbox::git({QStringLiteral("status"), QStringLiteral("--porcelain")}, repo),
              status + QStringLiteral("\n?? new.txt"));
    EXPECT_TRUE(sandbox.leftIndexes().isEmpty());
}

TEST(Git, SnapshotSeesASameSizeEditMadeInTheSecondOfTheLastIndexWrite)
{
    const GitSandbox sandbox;
    const QString repo = sandbox.repository();
    const QByteArray file = QFile::encodeName(sandbox.write(QStringLiteral("repo/a.txt"), "aaa\n"));
    const QByteArray index = QFile::encodeName(repo + QStringLiteral("/.git/index"));
    // File, index entry and index file all stamped with one second well in the past: Git must
    // look at the content, because the edit may have come after the index was written.
    const struct timespec past[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
    // Has to come before the commit, because adding the file copies its time into the index entry.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), past, 0), 0);
    GitSandbox::commitAll(repo);
    // The commit has just written the index, so its time can be set back only now.
    ASSERT_EQ(::utimensat(AT_FDCWD, index.constData(), past, 0), 0);
    // Both versions are four bytes long and the next step restores the old time, so neither size
    // nor modification time gives the edit away.
    sandbox.write(QStringLiteral("repo/a.txt"), "bbb\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), past, 0), 0);

    const std::optional<QString> tree = Git::snapshot(repo);
    ASSERT_TRUE(tree);
    EXPECT_EQ(GitSandbox::git({QStringLiteral("show"), *tree + QStringLiteral(":a.txt")}, repo),
              QStringLiteral("bbb"));
}

TEST(Git, SnapshotLeavesTheHostHomeOut)
{
    const GitSandbox sandbox;
    const QString repo = sandbox.repository();
    sandbox.write(QStringLiteral("repo/a.txt"), "a\n");
    GitSandbox::commitAll(repo);
    const QString head =
        GitSandbox::git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}, repo);
    // Puts the host home inside the repository. Its files are untracked there and not ignored by a
    // rule, so a snapshot would count them unless it left that folder out by itself.
    const ScopedVariable home("VELQUARIN_HOST_HOME",
                              QFile::encodeName(repo + QStringLiteral("/.velquarin host")));
    sandbox.write(QStringLiteral("repo/.velquarin host/host.json"), "{}");
    sandbox.write(QStringLiteral("repo/.velquarin host/sessions/c/meta.json"), "{}");
    // The id was read before the host's files were written; the same id now means that none of
    // them got in.
    EXPECT_EQ(Git::snapshot(repo), head);
}

TEST(Git, SnapshotWorksWithoutAnIndexAndOutsideARepository)
{
    const GitSandbox sandbox;
    const QString repo = sandbox.repository();
    sandbox.write(QStringLiteral("repo/a.txt"), "a\n");
    // Nothing has been added yet, so Git has not created an index. The snapshot has to manage
    // without one and, as checked below, must not create it.
    ASSERT_FALSE(QFileInfo::exists(repo + QStringLiteral("/.git/index")));
    const std::optional<QString> tree = Git::snapshot(repo);
    ASSERT_TRUE(tree);
    EXPECT_EQ(GitSandbox::git({QStringLiteral("show"), *tree + QStringLiteral(":a.txt")}, repo),
              QStringLiteral("a"));
    EXPECT_FALSE(QFileInfo::exists(repo + QStringLiteral("/.git/index")));
    EXPECT_TRUE(sandbox.leftIndexes().isEmpty());

    // Outside a repository the answer is nullopt and not an exception, unlike worktree(), which
    // refuses such a folder with an error.
    EXPECT_EQ(Git::snapshot(sandbox.folder(QStringLiteral("plain"))), std::nullopt);
}

} // namespace GitTestLocal
