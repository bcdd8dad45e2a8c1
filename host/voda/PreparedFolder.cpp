/*
 * Prepares the folder a session will work in, and takes a new worktree back when the start fails.
 * Identity and start tree are read from the final cwd, so they describe the worktree whenever one
 * was made.
 */
#include "host/voda/PreparedFolder.h"

#include "host/files/Folders.h"
#include "host/files/Git.h"

PreparedFolder PreparedFolder::make(const QString& folder, const QString& chatId, bool inWorktree,
                                    const std::optional<QString>& base)
{
    PreparedFolder prepared;
    if (inWorktree) {
        prepared.worktree = Git::worktree(folder, chatId, base);
        prepared.cwd = prepared.worktree->cwd;
    } else {
        prepared.cwd = folder;
    }
    prepared.cwdId = Folders::identity(prepared.cwd);
    prepared.startTree = Git::snapshot(prepared.cwd);
    return prepared;
}

void PreparedFolder::discard(const QString& folder) const
{
    // A start in the registered folder itself created nothing, so there is nothing to undo.
    if (!worktree)
        return;
    const std::optional<QString> top =
        Git::text({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, folder);
    if (!top)
        return;
    Git::removeWorktree(worktree->path, *top);
    // Deleted only while it still holds the base: anything committed on it stays.
    Git::run({QStringLiteral("update-ref"), QStringLiteral("-d"),
              QStringLiteral("refs/heads/") + worktree->branch, worktree->base},
             *top);
}
