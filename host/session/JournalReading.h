#pragma once

#include "host/session/JournalRead.h"

#include <QFuture>
#include <QPromise>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <qcorotask.h>

// One pass's read of the journal on the shared thread pool. The read is handed over as soon as
// the body is read. A large body after a prefix hashed before is hashed on a second thread as it
// is read; another large body is hashed on the reading thread while the host cuts it into frames.
class JournalReading
{
public:
    JournalReading(JournalRead::Request request, qint64 deferFrom);

    // What take() read, its body left out of `hashed` when large; none when the read failed.
    QCoro::Task<std::optional<JournalRead>> read() const;
    // The journal's start as hashed with the body; none when nothing could be read or hashed.
    QCoro::Task<std::optional<JournalRead::Hashed>> hashed() const;

private:
    // What the reading thread tells the hashing thread: `start` and `buffer` once `begun`, then
    // how far the buffer holds whole lines, and that the read is over. Set under `lock`.
    struct Followed
    {
        std::mutex lock;
        std::condition_variable moved;
        std::optional<JournalRead::Hashed> start;
        QByteArray buffer;
        std::atomic<bool> begun = false;
        std::atomic<qint64> wholeLines = 0;
        std::atomic<bool> readOver = false;

        template <typename Value> void set(std::atomic<Value>& field, Value value);
        // Returns once `ready` holds. The reader is at most a piece ahead, and a thread put to
        // sleep wakes later than the next piece is read: it looks again for a while first.
        template <typename Ready> void await(Ready ready);
    };

    struct Shared
    {
        std::optional<JournalRead> read;
        std::optional<JournalRead::Hashed> hashed;
        QPromise<void> readDone;
        // Finished a little before the hash is, so that the host's wake-up overlaps its end.
        QPromise<void> hashNearlyDone;
        std::atomic<bool> hashFinished = false;
        QPromise<void> hashDone;
        Followed followed;

        void finishHash();
    };

    class Follower;

    static void readOn(const std::shared_ptr<Shared>& shared, const JournalRead::Request& request,
                       qint64 deferFrom, bool followed);
    static void hashAsRead(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    QFuture<void> m_readDone;
    QFuture<void> m_hashNearlyDone;
    QFuture<void> m_hashDone;
};
