#pragma once

#include "host/session/JournalRead.h"

#include <QFuture>
#include <QPromise>
#include <memory>
#include <optional>
#include <qcorotask.h>

// One pass's read of the journal on the shared thread pool. The read is handed over as soon as
// the body is read, and a large body is then hashed on the same thread while the host cuts it
// into frames.
class JournalReading
{
public:
    JournalReading(JournalRead::Request request, qint64 deferFrom);

    // What take() read, its body left out of `hashed` when large; none when the read failed.
    QCoro::Task<std::optional<JournalRead>> read() const;
    // The journal's start as hashed with the body; none when nothing could be read or hashed.
    QCoro::Task<std::optional<JournalRead::Hashed>> hashed() const;

private:
    struct Shared
    {
        std::optional<JournalRead> read;
        std::optional<JournalRead::Hashed> hashed;
        QPromise<void> readDone;
        QPromise<void> hashDone;
    };

    std::shared_ptr<Shared> m_shared;
    QFuture<void> m_readDone;
    QFuture<void> m_hashDone;
};
