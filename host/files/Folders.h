#pragma once

#include "host/files/ResolvedPath.h"

#include <QString>
#include <QStringList>
#include <optional>

// Where the host trusts a folder on disk: its identity, the check that a stored folder path
// still names that very folder, the host's own home, the paths a session may not see, and the
// resolution of a path from Vudi into a real path proven to lie inside a session's folder.
// Stateless; safe on any thread. Every HostError raised here has status 0.
class Folders
{
public:
    // "<device>:<inode>" in lower-case hexadecimal, from the item itself (a final link is not
    // followed). Nothing unless the item is a directory.
    static std::optional<QString> identity(const QString& path);

    // Throws HostError "workspace_unavailable" when the path is not canonical any more (it is
    // reached through a link, or gone) or is another folder than `id`. Without an id it never
    // passes.
    static void verify(const QString& path, const std::optional<QString>& id);

    // The real path of the host's home, or its lexically cleaned path while it does not exist.
    static QString hostHome();

    // The host's home, unless the session works in its own worktree under it.
    static QStringList deny(const QString& cwd, const QString& chatId);

    // Resolves `path` (relative to `root`, which must be canonical) and proves it lies inside
    // `root` and outside every denied path. Throws HostError "forbidden_path" or
    // "workspace_unavailable".
    static ResolvedPath inside(const QString& root, const QString& path, const QStringList& deny);

    // `path` is `folder` or lies under it (compared as text).
    static bool within(const QString& path, const QString& folder);

    // The real path of an existing item, every link resolved.
    static std::optional<QString> realPath(const QString& path);
};
