#pragma once

#include "host/files/GitResult.h"
#include "host/files/Worktree.h"

#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The host's use of the outside program Git: one command at a time, a session's private
// worktree, a snapshot of a working folder as a tree that leaves the person's index alone, and
// unified diff text turned into hunks. Every operation blocks its thread until Git exits, with
// no time-out: run them off the host's thread.
class Git
{
public:
    using Environment = QMap<QString, QString>;

    // Runs `git` with the arguments (never through a shell) in `cwd`, with the host's
    // environment plus `env`; Git never prompts and speaks untranslated.
    static GitResult run(const QStringList& arguments, const QString& cwd,
                         const Environment& env = {});
    // The output as text without one final newline; nothing unless Git exited with 0.
    static std::optional<QString> text(const QStringList& arguments, const QString& cwd,
                                       const Environment& env = {});

    // Makes the worktree "worktrees/<chatId>" in the host's home on a new branch at `base` (a
    // commit-ish, HEAD when absent). Throws HostError "workspace_not_git", "bad_base",
    // "worktree_exists", "git_unavailable" or "workspace_unavailable".
    static Worktree worktree(const QString& cwd, const QString& chatId,
                             const std::optional<QString>& base);
    // Removes the worktree, whatever is in it; its branch stays. Never fails.
    static void removeWorktree(const QString& path, const QString& root);

    // The id of a tree holding the repository with `cwd` as it is now (untracked files
    // included, ignored ones and the host's home left out); nothing when a step fails.
    static std::optional<QString> snapshot(const QString& cwd);

    // The hunks of unified diff text, in order, as JSON objects with "oldStart", "oldLines",
    // "newStart", "newLines" and "lines".
    static QJsonArray hunks(const QString& text);
};
