#pragma once

#include <QString>

// File-system steps that stores share: private folders, and deletion that stays inside the
// tree it was given.
namespace FileTree {

// Creates `path` and every missing folder above it with mode 0700; folders that exist already
// keep their mode. Throws VudiError when a folder cannot be created.
void makePrivateFolders(const QString& path);

// Deletes a file, a symbolic link or a folder with everything in it. A symbolic link is
// removed itself, never followed, wherever it appears in the tree. Failures are left behind
// silently; the result says whether `path` is gone.
bool removeTree(const QString& path);

} // namespace FileTree
