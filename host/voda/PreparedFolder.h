#pragma once

#include "host/files/Worktree.h"

#include <QString>
#include <optional>

// The working folder of a session being started, made ready off the host's thread: the
// registered folder itself or a new Git worktree of it, with where the work starts.
struct PreparedFolder
{
    QString cwd;
    // The folder's identity now; absent when it has none.
    std::optional<QString> cwdId;
    std::optional<Worktree> worktree;
    // The tree the work starts from; absent when no snapshot could be taken.
    std::optional<QString> startTree;

    // Blocks on Git. `folder` is the registered folder's path; with `inWorktree`, a worktree of
    // its repository is made for the chat at `base`. Throws Git's worktree errors.
    static PreparedFolder make(const QString& folder, const QString& chatId, bool inWorktree,
                               const std::optional<QString>& base);

    // Blocks on Git. Undoes a start that failed: removes the worktree it made and its branch while
    // that still points at its base, so a later start of the chat can make them again. Never
    // fails.
    void discard(const QString& folder) const;
};
