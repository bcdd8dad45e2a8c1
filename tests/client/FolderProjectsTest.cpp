/*
 * Checks that folderProjects builds the projects path from a folder's id only when that id is a
 * UUID, so a missing id or text such as ../admin is refused and never becomes part of a path.
 */
#include "client/actions/FolderProjects.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace FolderProjectsTestLocal {

TEST(FolderProjectsTest, ReadsTheProjectsOfAFolderWithAUuid)
{
    const Refusal unavailable{QStringLiteral("Folder unavailable.")};
    expectCases({
        {"a folder",
         [] { return folderProjects(record(R"({"id": "0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"})")); },
         get(QStringLiteral("/api/voda/workspaces/0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10/projects"))},
        {"no id", [] { return folderProjects(record("{}")); }, unavailable},
        {"an id that is no UUID", [] { return folderProjects(record(R"({"id": "../admin"})")); },
         unavailable},
    });
}

} // namespace FolderProjectsTestLocal
