/*
 * Builds the GET requests for a chat's folder listing, file content and transfers, and for the
 * transfer targets, which need no chat id.
 */
#include "client/actions/WorkspaceFiles.h"

#include "client/api/PathSegment.h"

namespace WorkspaceFiles {

namespace {

QString chatPath(const QString& chat)
{
    return QStringLiteral("/api/chats/") + pathSegment(chat);
}

// The "path" key is present even for an empty path, unlike in VodaSessionRequest::contents, which
// drops it.
QueryItems atPath(const QString& path)
{
    return {{QStringLiteral("path"), path}};
}

} // namespace

Change listing(const QString& chat, const QString& path)
{
    return Change::get(chatPath(chat) + QStringLiteral("/handoff-files"), atPath(path));
}

Change content(const QString& chat, const QString& path)
{
    return Change::get(chatPath(chat) + QStringLiteral("/files/content"), atPath(path));
}

Change transfers(const QString& chat)
{
    return Change::get(chatPath(chat) + QStringLiteral("/file-transfers"));
}

Change targets()
{
    return Change::get(QStringLiteral("/api/file-transfer-targets"));
}

} // namespace WorkspaceFiles
