#pragma once

#include "client/api/Record.h"
#include "client/library/LibraryLocation.h"

#include <QByteArray>
#include <QString>
#include <variant>

// A plain-text file opened for editing, from the file library or from a chat's workspace.
// `base` is its conflict token: a save hands it to the server, so a file that someone else
// changed since is never overwritten silently. A workspace file read from a server that sends
// no digest is `unprotected`: its save checks the token itself just before writing, which
// leaves a short window in which a concurrent change can be lost.
struct TextDocument
{
    struct Library
    {
        Record entry;
        LibraryLocation location;

        friend bool operator==(const Library&, const Library&) = default;
    };

    struct Workspace
    {
        QString chat;
        // Relative to the workspace root, "/"-separated.
        QString path;

        friend bool operator==(const Workspace&, const Workspace&) = default;
    };

    using Source = std::variant<Library, Workspace>;

    // The largest file, in bytes of UTF-8, that can be opened or saved.
    static constexpr qsizetype limit = 1'000'000;

    Source source;
    QString text;
    // The library version id, or the SHA-256 digest of the workspace file's bytes.
    QString base;
    bool unprotected = false;

    // The entry's "name", or the last component of the workspace path.
    QString name() const;

    // The bytes as text; refuses more than `limit` bytes, a zero byte and anything that is not
    // UTF-8 exactly (a byte order mark is kept as text).
    static QString decode(const QByteArray& bytes);
    // SHA-256 as 64 lower-case hexadecimal digits.
    static QString digest(const QByteArray& bytes);

    friend bool operator==(const TextDocument&, const TextDocument&) = default;
};
