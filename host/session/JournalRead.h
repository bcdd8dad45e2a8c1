#pragma once

#include "host/session/SessionMeta.h"

#include <QByteArray>
#include <QString>

// What one replication pass takes from the agent's journal: the whole lines Vudi lacks, as an
// append after the prefix Vudi holds or as a snapshot of the whole file. The prefix is hashed
// from the file on every pass, so that a start rewritten in place is never taken for the one
// Vudi holds. Reads and hashes only; made to run off the host's thread.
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
        // Memory an earlier body was read into, to read an appended body into again: fresh memory
        // costs a page fault for every page it fills.
        QByteArray buffer{};
    };

    Mode mode = Mode::nothing;
    // Where the body starts (append) or the body's length (snapshot).
    qint64 offset = 0;
    QString prefixSha256;
    QByteArray body;

    static JournalRead take(Request request);
};
