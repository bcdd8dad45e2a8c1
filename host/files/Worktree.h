#pragma once

#include <QString>

// A session's private Git worktree.
struct Worktree
{
    // The worktree's real path.
    QString path;
    // The branch made for it.
    QString branch;
    // The full id of the commit it starts from.
    QString base;
    // The session's working folder inside it: where the session's folder sat in the repository.
    QString cwd;
};
