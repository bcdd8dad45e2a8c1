#pragma once

#include "host/session/JournalDigest.h"
#include "host/session/SessionMeta.h"

#include <QByteArray>
#include <QString>
#include <limits>
#include <optional>
#include <sys/types.h>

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

    // The journal's start as hashed by a pass, and the file it was read from: a file put in the
    // journal's place is hashed from its start again.
    struct Hashed
    {
        JournalDigest digest;
        dev_t device = 0;
        ino_t inode = 0;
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
        std::optional<Hashed> known;
        // Memory an earlier body was read into, to read an appended body into again: fresh memory
        // costs a page fault for every page it fills.
        QByteArray buffer{};
    };

    Mode mode = Mode::nothing;
    // Where the body starts (append) or the body's length (snapshot).
    qint64 offset = 0;
    QString prefixSha256;
    QByteArray body;
    // The journal's start as hashed now, for the next pass; none when nothing could be read.
    // Without the body while `bodyUnhashed`.
    std::optional<Hashed> hashed;
    bool bodyUnhashed = false;

    // Which journals take() reads: any, or only a plain file (not a pipe that could keep the
    // reader waiting).
    enum class Source
    {
        any,
        plainFileOnly,
    };

    // An append body of `deferFrom` bytes or more is left out of `hashed`, so that the caller can
    // hash it while it cuts the body into frames.
    static JournalRead take(Request request, qint64 deferFrom = std::numeric_limits<qint64>::max(),
                            Source source = Source::any);
    // `hashed` with the body added where take() left it out.
    std::optional<Hashed> hashedWithBody() const;
};
