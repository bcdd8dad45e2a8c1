#pragma once

#include <QByteArray>

// The first bytes of a file read through a checked path, with what the open file said of itself.
struct FileContent
{
    QByteArray bytes;
    qint64 size = 0;
    qint64 links = 0;
};
