#pragma once

#include "host/files/FileAnswer.h"
#include "host/files/FileContent.h"
#include "host/files/FileSession.h"
#include "host/files/ResolvedPath.h"

#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <optional>

// The answers to Vudi's file calls inside a session's working folder: "files/get" (a listing or
// a file's first bytes), "files/diff" (one path against the session's start) and
// "files/changes" (every path changed since the start). Pure work on the file system and Git,
// no host state: run it off the host's thread. Failures are HostErrors with status 0.
class Files
{
public:
    // Resolves the request's path again, as it was resolved before the work.
    using Again = std::function<ResolvedPath()>;

    static constexpr int listLimit = 5000;
    static constexpr qint64 readLimit = 2'097'152;
    static constexpr qsizetype binaryWindow = 8000;
    static constexpr qsizetype diffLimit = 2'031'616;
    static constexpr qsizetype changeLimit = 20'000;

    static FileAnswer answer(const QString& method, const FileSession& session,
                             const QJsonObject& params);

    // The listing {"entries", "more"} of a folder's real path, without denied items, as compact
    // JSON text. Throws when the folder cannot be read or was replaced while it was listed.
    static QByteArray list(const QString& path, const Again& again, const QStringList& deny);
    // The first bytes of a regular file's real path, opened without following a link and
    // proven to be what `again` resolves to.
    static FileContent read(const QString& path, const Again& again);
    // "added", "modified" or "deleted" for Git's status letter; nothing for any other.
    static std::optional<QString> change(std::optional<QChar> status);
};
