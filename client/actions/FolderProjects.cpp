/*
 * Builds the read request for one folder's project list, with the folder's id checked before it
 * becomes part of the path.
 */
#include "client/actions/FolderProjects.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"

Change folderProjects(const Record& folder)
{
    return Change::get(QStringLiteral("/api/voda/workspaces/") +
                       ActionKit::uuidSegment(folder.text(QStringLiteral("id")),
                                              QStringLiteral("Folder unavailable.")) +
                       QStringLiteral("/projects"));
}
