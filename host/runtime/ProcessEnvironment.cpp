/*
 * Splits a raw environment block at its NUL bytes, copying each entry out.
 */
#include "host/runtime/ProcessEnvironment.h"

QList<QByteArray> ProcessEnvironment::parse(const QByteArray& block)
{
    QList<QByteArray> entries;
    qsizetype start = 0;
    while (start < block.size()) {
        qsizetype end = block.indexOf('\0', start);
        if (end < 0)
            end = block.size();
        // Two NULs in a row end the list: "A=1\0\0B=2" yields only "A=1".
        if (end == start)
            break;
        entries.append(block.mid(start, end - start));
        start = end + 1;
    }
    return entries;
}
