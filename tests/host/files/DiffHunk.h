#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

// One hunk of a file's diff as the host sends it.
inline QJsonObject diffHunk(qint64 oldStart, qint64 oldLines, qint64 newStart, qint64 newLines,
                            const QStringList& lines)
{
    return {{QStringLiteral("oldStart"), oldStart},
            {QStringLiteral("oldLines"), oldLines},
            {QStringLiteral("newStart"), newStart},
            {QStringLiteral("newLines"), newLines},
            {QStringLiteral("lines"), QJsonArray::fromStringList(lines)}};
}
