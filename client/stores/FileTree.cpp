/*
 * Builds folder chains from the top down and deletes trees from the bottom up, each by recursion.
 * Creation throws on failure, while deletion only reports it through the result.
 */
#include "client/stores/FileTree.h"

#include "client/api/VudiError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FileTree {

void makePrivateFolders(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QFileInfo info(clean);
    if (info.isDir())
        return;
    const QString parent = info.path();
    if (parent != clean)
        makePrivateFolders(parent);
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Another writer may have made it meanwhile; only a folder that still is not there fails.
    if (!QDir().mkdir(clean, ownerOnly) && !QFileInfo(clean).isDir())
        throw VudiError(QStringLiteral("The folder %1 could not be created.")
                            .arg(QDir::toNativeSeparators(clean)));
}

bool removeTree(const QString& path)
{
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder must be caught here, or the contents of its
    // target would be deleted.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    const QStringList entries =
        QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Results for the entries can be ignored: rmdir() refuses a folder that is not empty, so one
    // leftover makes the final result false.
    for (const QString& entry : entries)
        removeTree(path + QLatin1Char('/') + entry);
    return QDir().rmdir(path);
}

} // namespace FileTree
