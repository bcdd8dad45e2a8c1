#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

// Small file helpers of the runtime tests, and the archives they serve.
namespace RuntimeFiles {

inline void put(const QString& path, const QByteArray& bytes, QFile::Permissions mode = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(bytes);
    file.close();
    if (mode)
        file.setPermissions(mode);
}

inline QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names in a folder, hidden ones included, sorted.
inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline bool isLink(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

inline mode_t modeOf(const QString& path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

inline constexpr QFile::Permissions executableMode =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A script that stands in for Node: prints a version, like the real one.
inline QByteArray fakeNode()
{
    return QByteArrayLiteral("#!/bin/sh\necho v24.21.0\n");
}

// A gzip-compressed tar of everything in `folder`, made by the real tar.
inline QByteArray tarOf(const QString& folder)
{
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("archive.tar.gz"));
    QProcess tar;
    tar.start(QStringLiteral("/usr/bin/tar"),
              {QStringLiteral("-czf"), archive, QStringLiteral("-C"), folder, QStringLiteral(".")});
    if (!tar.waitForFinished(60'000) || tar.exitCode() != 0)
        throw std::runtime_error("tar could not pack " + folder.toStdString());
    return read(archive);
}

// An archive laid out like a Node release, with a script as "bin/node", under `top`.
inline QByteArray nodeArchive(const QString& top)
{
    QTemporaryDir folder;
    put(folder.filePath(top + QStringLiteral("/bin/node")), fakeNode(), executableMode);
    put(folder.filePath(top + QStringLiteral("/lib/node_modules/npm/package.json")),
        QByteArrayLiteral("{}"));
    return tarOf(folder.path());
}

} // namespace RuntimeFiles
