#pragma once

#include "host/session/JournalDigest.h"
#include "host/session/SessionMeta.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What one replication pass takes from the agent's journal: the whole lines Vudi lacks, as an
// append after the prefix Vudi holds or as a snapshot of the whole file. Reads and hashes only;
// made to run off the host's thread.
struct JournalRead
{
    enum class Mode
    {
        nothing,
        append,
        snapshot,
    };

    struct Request
    {
        QString path;
        // Vudi's replica, and whether an append after it is allowed at all (its generation is
        // not older than the agent's).
        SessionMeta::Replica replica;
        bool appendable = false;
        // The journal's start as hashed before, for the same generation: what Vudi holds is then
        // not read again.
        std::optional<JournalDigest> known;
    };

    Mode mode = Mode::nothing;
    // Where the body starts (append) or the body's length (snapshot).
    qint64 offset = 0;
    QString prefixSha256;
    QByteArray body;
    // The journal's start as hashed now, for the next pass; none when nothing could be read.
    std::optional<JournalDigest> digest;

    static JournalRead take(const Request& request);
};
