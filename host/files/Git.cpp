/*
 * Builds every Git operation on one blocking run of the command, with a failed run turned into an
 * empty result where text is wanted. Making a worktree settles the repository, the prefix and the
 * base commit before anything is written, then checks what Git made and removes it again if it is
 * unusable. A snapshot points Git at a temporary index through the environment, so the
 * repository's own index stays as it is while the new objects go into its object store.
 */
#include "host/files/Git.h"

#include "host/HostError.h"
#include "host/files/Folders.h"
#include "host/files/TemporaryIndex.h"
#include "host/store/HostPaths.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <exception>
#include <sys/stat.h>

namespace {

HostError worktreeError(const char* code, const char* message)
{
    return HostError(QString::fromLatin1(code), QString::fromLatin1(message));
}

bool exists(const QString& path)
{
    // lstat() also finds a dangling link, so such a link blocks the name too.
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The chat id names a folder and a branch: it must stay one plain name.
bool plainIdentifier(const QString& id)
{
    // The first character must be a letter or digit, which keeps out ".." and a leading "-". A
    // slash cannot match, so the id adds a single path segment.
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.:-]{0,127}$"));
    return rule.match(id).hasMatch();
}

} // namespace

GitResult Git::run(const QStringList& arguments, const QString& cwd, const Environment& env)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        environment.insert(it.key(), it.value());
    // Set after the caller's variables, so that `env` cannot override these two.
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));

    QProcess process;
    // env looks git up in the PATH. If git is absent, env still starts and exits with a nonzero
    // status, so that failure shows in `status` and not in waitForStarted().
    process.setProgram(QStringLiteral("/usr/bin/env"));
    process.setArguments(QStringList{QStringLiteral("git")} + arguments);
    process.setWorkingDirectory(cwd);
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    // Reading gives end of file at once; a command waiting for input would otherwise block the
    // wait below, which has no limit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return {};
    // QProcess goes on reading standard output while it waits, so output larger than the pipe does
    // not stall Git.
    process.waitForFinished(-1);
    GitResult result;
    result.out = process.readAllStandardOutput();
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

std::optional<QString> Git::text(const QStringList& arguments, const QString& cwd,
                                 const Environment& env)
{
    const GitResult result = run(arguments, cwd, env);
    if (result.status != 0)
        return std::nullopt;
    QString out = QString::fromUtf8(result.out);
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

Worktree Git::worktree(const QString& cwd, const QString& chatId,
                       const std::optional<QString>& base)
{
    const std::optional<QString> top =
        text({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, cwd);
    // Git prints an empty prefix at the repository's top and "sub/dir/" below it, so empty text is
    // a valid answer here and only nullopt means failure.
    const std::optional<QString> prefix =
        text({QStringLiteral("rev-parse"), QStringLiteral("--show-prefix")}, cwd);
    if (!top || !prefix)
        throw worktreeError("workspace_not_git", "This folder is not a Git repository.");

    const HostError badBase =
        worktreeError("bad_base", "The base is not a commit of this repository.");
    const QString wanted = base.value_or(QStringLiteral("HEAD"));
    // Vudi chooses the base: it must never reach Git as an option.
    if (wanted.startsWith(QLatin1Char('-')))
        throw badBase;
    // "^{commit}" peels a tag to its commit and makes a tree or blob fail; --verify demands
    // exactly one object.
    const std::optional<QString> commit =
        text({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
              QStringLiteral("--end-of-options"), wanted + QStringLiteral("^{commit}")},
             *top);
    // A full id has 40 hexadecimal digits with SHA-1 and 64 with SHA-256, so a lower bound admits
    // both.
    if (!commit || commit->size() < 40)
        throw badBase;

    const QString unusable =
        QStringLiteral("The folder does not exist at that commit, or leads outside the worktree.");
    if (!plainIdentifier(chatId))
        throw HostError(QStringLiteral("workspace_unavailable"), unusable);
    const QString folder = HostPaths::home() + QStringLiteral("/worktrees");
    QString path = folder + QLatin1Char('/') + chatId;
    if (exists(path))
        throw worktreeError("worktree_exists", "A worktree for this session already exists.");
    try {
        HostPaths::directory(folder);
    } catch (const std::exception&) {
        // Git reports what matters when it cannot make the worktree there.
    }

    const QString branch = QStringLiteral("velquarin/") + chatId.left(8);
    const GitResult added = run({QStringLiteral("worktree"), QStringLiteral("add"),
                                 QStringLiteral("-b"), branch, path, *commit},
                                *top);
    if (added.status != 0)
        throw worktreeError("git_unavailable", "Git could not create the worktree.");

    // Git could not be asked for the real path before the folder existed. The comparisons below
    // need it, because the host's home may be reached through a link.
    path = Folders::realPath(path).value_or(path);
    QString wcwd = path;
    // For a session in "/r/sub" of repository "/r" the prefix is "sub/", and the session's folder
    // becomes "sub" inside the new worktree.
    if (!prefix->isEmpty())
        wcwd = path + QLatin1Char('/') + prefix->chopped(prefix->endsWith(u'/') ? 1 : 0);

    const std::optional<QString> ownTop =
        text({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, path);
    // The session's folder may be untracked, and so absent at the commit, or be a link there. It
    // must be a real directory reached without links, and Git must see `path` as the top of its
    // own worktree.
    const bool sound = ownTop && *ownTop == path && Folders::realPath(wcwd) == wcwd &&
                       (wcwd == path || wcwd.startsWith(path + QLatin1Char('/'))) &&
                       Folders::identity(wcwd).has_value();
    if (!sound) {
        removeWorktree(path, *top);
        throw HostError(QStringLiteral("workspace_unavailable"), unusable);
    }
    return {path, branch, *commit, wcwd};
}

void Git::removeWorktree(const QString& path, const QString& root)
{
    // Run from the repository and not from the folder being deleted. --force is needed once the
    // worktree holds modified or untracked files; the result is ignored.
    run({QStringLiteral("worktree"), QStringLiteral("remove"), QStringLiteral("--force"), path},
        root);
}

std::optional<QString> Git::snapshot(const QString& cwd)
{
    const std::optional<QString> top =
        text({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, cwd);
    if (!top)
        return std::nullopt;
    // Git is asked for the location because a linked worktree keeps its index outside the usual
    // place. The absolute form is needed since this process opens the file from its own working
    // directory.
    const std::optional<QString> index =
        text({QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"),
              QStringLiteral("--git-path"), QStringLiteral("index")},
             *top);
    if (!index)
        return std::nullopt;

    // Must outlive both Git runs below, as its destructor deletes the file.
    const TemporaryIndex staging(*index);
    if (!staging.valid())
        return std::nullopt;
    // Run in `cwd`, "." stages what lies under it; the rest of the repository enters the tree as
    // the copied index has it.
    QStringList arguments{QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral("--"),
                          QStringLiteral(".")};
    const QString home = Folders::hostHome();
    // The pathspec is relative to `cwd`: home "/h/me/x" with cwd "/h/me" excludes "x". "literal"
    // keeps characters such as "*" in the name from acting as patterns.
    if (home.startsWith(cwd + QLatin1Char('/')))
        arguments.append(QStringLiteral(":(exclude,literal)") + home.mid(cwd.size() + 1));
    const Environment env{{QStringLiteral("GIT_INDEX_FILE"), staging.path()}};
    if (run(arguments, cwd, env).status != 0)
        return std::nullopt;
    // Needs the same environment, or it would write the tree of the person's own index.
    return text({QStringLiteral("write-tree")}, cwd, env);
}
