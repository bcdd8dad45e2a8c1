#pragma once

#include <QByteArray>

// Bytes that run through every value in a scrambled order, the same for every call of one size.
inline QByteArray scrambledBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}
