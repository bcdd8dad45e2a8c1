#include "host/session/JournalReading.h"

#include <QThreadPool>
#include <exception>
#include <qcorofuture.h>

JournalReading::JournalReading(JournalRead::Request request, qint64 deferFrom)
    : m_shared(std::make_shared<Shared>()), m_readDone(m_shared->readDone.future()),
      m_hashDone(m_shared->hashDone.future())
{
    m_shared->readDone.start();
    m_shared->hashDone.start();
    QThreadPool::globalInstance()->start(
        [shared = m_shared, request = std::move(request), deferFrom] {
            try {
                shared->read = JournalRead::take(request, deferFrom);
            } catch (const std::exception&) {
                // Nothing to send; the next trigger tries again.
            }
            // The read is not changed after this: the host's thread reads it from here on.
            shared->readDone.finish();
            if (shared->read) {
                try {
                    shared->hashed = shared->read->hashedWithBody();
                } catch (const std::exception&) {
                    // The next pass hashes the whole journal again.
                }
            }
            shared->hashDone.finish();
        });
}

QCoro::Task<std::optional<JournalRead>> JournalReading::read() const
{
    const std::shared_ptr<Shared> shared = m_shared;
    co_await QFuture<void>(m_readDone);
    // A copy: the pool's thread goes on hashing the body, and co_return would move from a member.
    std::optional<JournalRead> read = shared->read;
    co_return read;
}

QCoro::Task<std::optional<JournalRead::Hashed>> JournalReading::hashed() const
{
    const std::shared_ptr<Shared> shared = m_shared;
    co_await QFuture<void>(m_hashDone);
    std::optional<JournalRead::Hashed> hashed = shared->hashed;
    co_return hashed;
}
