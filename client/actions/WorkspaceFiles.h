#pragma once

#include "client/api/Change.h"

#include <QString>

// The reads of a chat's server workspace and of its file transfers. The chat id enters a path
// only as one segment ("This item has no valid identifier.").
namespace WorkspaceFiles {

// The entries of one folder; `path` is relative to the workspace root and sent even when
// empty, for the root.
Change listing(const QString& chat, const QString& path);
// A file's text for a preview.
Change content(const QString& chat, const QString& path);
// The chat's recent transfers, both ways.
Change transfers(const QString& chat);
// The chats a file can be sent to.
Change targets();

} // namespace WorkspaceFiles
