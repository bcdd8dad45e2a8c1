/*
 * Exercises the rules that keep a session inside one directory and away from the host home. An
 * identity taken from a folder is checked later by verify, and deny turns a working folder and a
 * chat id into the list of paths that inside refuses. Tests build their own GitSandbox, whose
 * canonical paths let results be compared as plain text, and catch refusals as HostError values.
 */
#include "host/files/Folders.h"
#include "host/HostError.h"
#include "tests/host/files/GitSandbox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Turns a thrown HostError into a value. The code none stands for no throw, so a missing refusal
// fails the comparison; exceptions of other types pass through.
HostError refusalOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const HostError& error) {
        return error;
    }
    return HostError(QStringLiteral("none"), QStringLiteral("nothing was thrown"));
}

HostError forbidden(const char* message)
{
    return HostError(QStringLiteral("forbidden_path"), QString::fromUtf8(message));
}

// A failed ASSERT_TRUE leaves this helper only. The calling test is marked as failed but runs on,
// so later failures may follow from the missing link.
void link(const QString& target, const QString& at)
{
    ASSERT_TRUE(QFile::link(target, at)) << qPrintable(at);
}

} // namespace

TEST(Folders, IdentityIsDeviceAndInodeInHexOfADirectoryOnly)
{
    const GitSandbox sandbox;
    const QString folder = sandbox.folder(QStringLiteral("work"));
    // lstat does not follow a link, so the numbers belong to the path itself.
    struct stat info = {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    // Lower-case hex without padding: device 2049 and inode 255 give 801:ff.
    const QString expected = QString::asprintf("%llx:%llx", (unsigned long long)info.st_dev,
                                               (unsigned long long)info.st_ino);
    EXPECT_EQ(Folders::identity(folder), expected);

    const QString file = sandbox.write(QStringLiteral("file.txt"), "x");
    // Leads to a real directory, and still has no identity: the link is not followed to the folder
    // behind it.
    link(folder, sandbox.path(QStringLiteral("to-work")));
    EXPECT_EQ(Folders::identity(file), std::nullopt);
    EXPECT_EQ(Folders::identity(sandbox.path(QStringLiteral("to-work"))), std::nullopt);
    EXPECT_EQ(Folders::identity(sandbox.path(QStringLiteral("missing"))), std::nullopt);
}

TEST(Folders, VerifyPassesOnlyTheSameCanonicalFolder)
{
    const GitSandbox sandbox;
    const QString folder = sandbox.folder(QStringLiteral("work"));
    const std::optional<QString> id = Folders::identity(folder);
    EXPECT_NO_THROW(Folders::verify(folder, id));

    const QString through = sandbox.path(QStringLiteral("through"));
    link(folder, through);
    // The two messages split the cases. This one is for a path that is missing or not written in
    // its canonical form, the other for a canonical path whose identity does not match.
    const QString linked = QStringLiteral(" no longer exists or is reached through a link now.");
    const QString another = QStringLiteral(" is another folder now: it was moved, replaced or "
                                           "recreated. Forget it and add it again.");
    const auto unavailable = [](const QString& message) {
        return HostError(QStringLiteral("workspace_unavailable"), message);
    };
    EXPECT_EQ(refusalOf([&] { Folders::verify(through, id); }), unavailable(through + linked));
    // The same directory, but the text differs from the canonical path by its final slash, and
    // that is enough to refuse it.
    EXPECT_EQ(refusalOf([&] { Folders::verify(folder + QLatin1Char('/'), id); }),
              unavailable(folder + QStringLiteral("/") + linked));
    // A folder stored without an identity never passes, even when it is present and unchanged.
    EXPECT_EQ(refusalOf([&] { Folders::verify(folder, std::nullopt); }),
              unavailable(folder + another));

    // Keep the old folder alive elsewhere so the new one cannot reuse its inode.
    ASSERT_TRUE(QDir().rename(folder, sandbox.path(QStringLiteral("old"))));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(refusalOf([&] { Folders::verify(folder, id); }), unavailable(folder + another));
    // Now nothing stands at the path, so the message changes from another folder to one that no
    // longer exists.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(refusalOf([&] { Folders::verify(folder, id); }), unavailable(folder + linked));
}

TEST(Folders, HostHomeIsRealWhenItExistsAndCleanedWhenNot)
{
    const GitSandbox sandbox;
    {
        // Neither a nor later exists, so the path can only be cleaned as text: a/../later/.
        // becomes later. The inner block ends this setting before the next one is made.
        const ScopedVariable home("VELQUARIN_HOST_HOME",
                                  QFile::encodeName(sandbox.path(QStringLiteral("a/../later/."))));
        EXPECT_EQ(Folders::hostHome(), sandbox.path(QStringLiteral("later")));
    }
    const QString real = sandbox.folder(QStringLiteral("real-home"));
    link(real, sandbox.path(QStringLiteral("linked-home")));
    // This home exists, so the link is resolved and the real folder is expected, not the name that
    // was set.
    const ScopedVariable home("VELQUARIN_HOST_HOME",
                              QFile::encodeName(sandbox.path(QStringLiteral("linked-home"))));
    EXPECT_EQ(Folders::hostHome(), real);
}

TEST(Folders, DenyHidesTheHostHomeUnlessTheSessionWorksInItsOwnWorktree)
{
    const GitSandbox sandbox;
    // The sandbox already points the host home at this path; the call creates the directory there.
    const QString home = sandbox.folder(QStringLiteral("host"));
    const QString own = home + QStringLiteral("/worktrees/chat-1");
    EXPECT_EQ(Folders::deny(sandbox.path(QStringLiteral("work")), QStringLiteral("chat-1")),
              QStringList{home});
    // The session's own worktree lies inside the home, so denying the home would shut the session
    // out of its own files.
    EXPECT_EQ(Folders::deny(own, QStringLiteral("chat-1")), QStringList());
    EXPECT_EQ(Folders::deny(own + QStringLiteral("/app"), QStringLiteral("chat-1")), QStringList());
    // The folder chat-1x starts with the same text as chat-1 but is another folder, so the
    // comparison must stop at a whole path part.
    EXPECT_EQ(Folders::deny(own + QStringLiteral("x"), QStringLiteral("chat-1")),
              QStringList{home});
    // The worktree of another chat opens nothing: the folder must belong to the chat id that was
    // passed.
    EXPECT_EQ(Folders::deny(home + QStringLiteral("/worktrees/chat-2"), QStringLiteral("chat-1")),
              QStringList{home});
}

// One request to Folders::inside and its outcome. When refusal is set, path and exists are not
// looked at.
struct InsideRow
{
    const char* name;
    QString requested;
    // Below the root; empty for the root itself.
    QString path;
    bool exists;
    // Null when the request must succeed, otherwise the message of the forbidden_path error.
    const char* refusal;
};

// GoogleTest finds this by argument type and prints the row's name on failure instead of its raw
// bytes. It has to stay in the namespace of InsideRow.
void PrintTo(const InsideRow& row, std::ostream* out)
{
    *out << row.name;
}

class FoldersInside : public testing::TestWithParam<InsideRow>
{};

TEST_P(FoldersInside, ResolvesInsideTheRootOrRefuses)
{
    const GitSandbox sandbox;
    const QString root = sandbox.folder(QStringLiteral("work"));
    sandbox.write(QStringLiteral("work/a/b/c"), "c");
    // Written only so that the folder new exists; PartlyMissing then goes missing below it.
    sandbox.write(QStringLiteral("work/new/.keep"), "");
    sandbox.write(QStringLiteral("outside/secret"), "s");
    // Three links for three outcomes: out leads outside the root, shortcut stays inside it, and
    // dangling leads to a name that does not exist.
    link(sandbox.path(QStringLiteral("outside")), root + QStringLiteral("/out"));
    link(root + QStringLiteral("/a/b"), root + QStringLiteral("/shortcut"));
    link(root + QStringLiteral("/gone"), root + QStringLiteral("/dangling"));
    const QString denied = sandbox.folder(QStringLiteral("work/denied"));

    const InsideRow& row = GetParam();
    // Each row builds the same tree, so a refusal comes from the requested path alone.
    if (row.refusal) {
        EXPECT_EQ(refusalOf([&] { Folders::inside(root, row.requested, {denied}); }),
                  forbidden(row.refusal));
        return;
    }
    const ResolvedPath resolved = Folders::inside(root, row.requested, {denied});
    // The expected path is the real one: links are followed and dots and double slashes are gone,
    // so shortcut/c gives a/b/c below the root.
    EXPECT_EQ(resolved.path, row.path.isEmpty() ? root : root + QLatin1Char('/') + row.path);
    EXPECT_EQ(resolved.exists, row.exists);
    // True for the empty request too, where both numbers are 0.
    const bool onlySlashes = row.requested.count(QLatin1Char('/')) == row.requested.size();
    // Unlike path, relative keeps the text as it was asked for: a/./b//c stays as it is. Only a
    // request for the root itself becomes empty.
    EXPECT_EQ(resolved.relative, onlySlashes ? QString() : row.requested);
}

// The limit is 4096 bytes of UTF-8: 4096 x pass and 4097 do not, and 2049 characters of two bytes
// each make 4098 and fail as well. A parent step is refused even where it would stay inside, as in
// a/../b. The row out/none/deeper shows that a link leading out is noticed although the rest of
// the path is missing. Row names become test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, FoldersInside,
    testing::Values(
        InsideRow{"Empty", QString(), QString(), true, nullptr},
        InsideRow{"OnlySlashes", QStringLiteral("///"), QString(), true, nullptr},
        InsideRow{"DotsAndDoubleSlashes", QStringLiteral("a/./b//c"), QStringLiteral("a/b/c"), true,
                  nullptr},
        InsideRow{"TrailingSlash", QStringLiteral("a/b/"), QStringLiteral("a/b"), true, nullptr},
        InsideRow{"PartlyMissing", QStringLiteral("new/dir/file.txt"),
                  QStringLiteral("new/dir/file.txt"), false, nullptr},
        InsideRow{"LinkInsideResolves", QStringLiteral("shortcut/c"), QStringLiteral("a/b/c"), true,
                  nullptr},
        InsideRow{"ExactlyTheLimit", QString(4096, QLatin1Char('x')), QString(4096, u'x'), false,
                  nullptr},
        InsideRow{
            "ParentFirst", QStringLiteral("../x"), {}, false, "That path is outside this folder."},
        InsideRow{"ParentInside",
                  QStringLiteral("a/../b"),
                  {},
                  false,
                  "That path is outside this folder."},
        InsideRow{
            "Absolute", QStringLiteral("/etc"), {}, false, "That path is outside this folder."},
        InsideRow{"Tab", QStringLiteral("a\tb"), {}, false, "That path is outside this folder."},
        InsideRow{
            "Newline", QStringLiteral("a\nb"), {}, false, "That path is outside this folder."},
        InsideRow{"FormatCharacter",
                  QString::fromUtf8("a\u200Eb"),
                  {},
                  false,
                  "That path is outside this folder."},
        InsideRow{"OverTheLimit",
                  QString(4097, QLatin1Char('x')),
                  {},
                  false,
                  "That path is outside this folder."},
        InsideRow{"OverTheLimitInUtf8",
                  QString(2049, QChar(0xE9)),
                  {},
                  false,
                  "That path is outside this folder."},
        InsideRow{"LinkLeadingOut",
                  QStringLiteral("out/secret"),
                  {},
                  false,
                  "That path leaves this folder."},
        InsideRow{"LinkLeadingOutMissingBelow",
                  QStringLiteral("out/none/deeper"),
                  {},
                  false,
                  "That path leaves this folder."},
        InsideRow{"DanglingLink",
                  QStringLiteral("dangling"),
                  {},
                  false,
                  "That path leads outside this folder (a link that cannot be resolved)."},
        InsideRow{"Denied",
                  QStringLiteral("denied"),
                  {},
                  false,
                  "That path belongs to the Velquarin host itself."},
        InsideRow{"UnderDenied",
                  QStringLiteral("denied/x"),
                  {},
                  false,
                  "That path belongs to the Velquarin host itself."}),
    [](const testing::TestParamInfo<InsideRow>& info) { return std::string(info.param.name); });

TEST(Folders, InsideAMissingRootIsUnavailable)
{
    const GitSandbox sandbox;
    const QString root = sandbox.path(QStringLiteral("gone"));
    // The missing root is reported as such, and not as a missing path below it, which would
    // succeed with exists set to false.
    EXPECT_EQ(refusalOf([&] { Folders::inside(root, QStringLiteral("a/b"), {}); }),
              HostError(QStringLiteral("workspace_unavailable"),
                        root + QStringLiteral(" no longer exists.")));
}

TEST(Folders, ASessionInTheFolderHoldingTheHomeCannotSeeTheHome)
{
    const GitSandbox sandbox;
    // The home lies below the session's folder here, so the root check alone would let these paths
    // through; the deny list has to stop them.
    const ScopedVariable home("VELQUARIN_HOST_HOME",
                              QFile::encodeName(sandbox.path(QStringLiteral("work/.host"))));
    const QString root = sandbox.folder(QStringLiteral("work"));
    sandbox.write(QStringLiteral("work/.host/host.json"), "{}");
    sandbox.write(QStringLiteral("work/.host/worktrees/chat-1/file"), "f");
    const QStringList deny = Folders::deny(root, QStringLiteral("chat-1"));
    const HostError itself = forbidden("That path belongs to the Velquarin host itself.");
    EXPECT_EQ(refusalOf([&] { Folders::inside(root, QStringLiteral(".host"), deny); }), itself);
    EXPECT_EQ(refusalOf([&] { Folders::inside(root, QStringLiteral(".host/host.json"), deny); }),
              itself);

    // The same home seen from the chat's own worktree: deny gives an empty list, so the file is
    // reachable although it lies below the home.
    const QString own = root + QStringLiteral("/.host/worktrees/chat-1");
    const ResolvedPath inOwn =
        Folders::inside(own, QStringLiteral("file"), Folders::deny(own, QStringLiteral("chat-1")));
    EXPECT_EQ(inOwn.path, own + QStringLiteral("/file"));
    EXPECT_TRUE(inOwn.exists);
}
