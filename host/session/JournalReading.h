#pragma once

#include "host/session/JournalRead.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>
#include <qcorotask.h>

// One pass's read of the journal. An append after a prefix hashed before, from a plain file,
// is read on the host's thread and handed over at once, so that its frames wait for no other
// thread; its digest is made by whichever comes first, a pool thread or the host once the frames
// are out. Any other read (a snapshot, or a prefix to hash again) is made on the shared thread
// pool, and a large body it read is hashed there while the host cuts it into frames.
class JournalReading
{
public:
    JournalReading(JournalRead::Request request, qint64 deferFrom);

    // What take() read, its body left out of `hashed` when large; none when the read failed.
    QCoro::Task<std::optional<JournalRead>> read() const;
    // The journal's start as hashed with the body; none when nothing could be read or hashed.
    QCoro::Task<std::optional<JournalRead::Hashed>> hashed() const;

    // The threads that make the digests of appended bodies; they yield a core the host wants,
    // so on a busy machine the host sends its frames first and then hashes what is left.
    static QThreadPool& hashingPool();

private:
    struct Shared
    {
        std::optional<JournalRead> read;
        std::optional<JournalRead::Hashed> hashed;
        QPromise<void> readDone;
        QPromise<void> hashDone;
        // Taken by the one that hashes the body.
        std::atomic<bool> hashTaken = false;

        // Hashes what was read, unless the other side took it already; true when this side did.
        bool hashOnce();
    };

    static void readOn(const std::shared_ptr<Shared>& shared, JournalRead::Request request,
                       qint64 deferFrom);

    std::shared_ptr<Shared> m_shared;
    QFuture<void> m_readDone;
    QFuture<void> m_hashDone;
};
