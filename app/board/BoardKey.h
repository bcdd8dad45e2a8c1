#pragma once

#include <QString>

// The board's record keys, written as plain literals: QStringLiteral cannot be used inside the
// coroutine bodies that read most of them.
inline QString key(const char* name)
{
    return QString::fromLatin1(name);
}
