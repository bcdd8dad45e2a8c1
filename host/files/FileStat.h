#pragma once

#include <QtGlobal>
#include <sys/stat.h>

// What the file requests read from an item's status.
namespace FileStat {

inline qint64 modifiedMilliseconds(const struct stat& info)
{
    return qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1'000'000;
}

inline bool sameItem(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace FileStat
