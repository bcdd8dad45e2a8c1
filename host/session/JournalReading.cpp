#include "host/session/JournalReading.h"

#include <QFile>
#include <QThreadPool>
#include <exception>
#include <qcorofuture.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only a plain file is read on the host's thread: a pipe could keep it waiting for its writer.
bool plainFile(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

constexpr int yieldingNice = 10;

} // namespace

QThreadPool& JournalReading::hashingPool()
{
    // Threads of their own, which still get a share of a busy machine and are never held back
    // for long.
    static QThreadPool pool;
    return pool;
}

bool JournalReading::Shared::hashOnce()
{
    if (hashTaken.exchange(true))
        return false;
    if (read) {
        try {
            hashed = read->hashedWithBody();
        } catch (const std::exception&) {
            // The next pass hashes the whole journal again.
        }
    }
    hashDone.finish();
    return true;
}

JournalReading::JournalReading(JournalRead::Request request, qint64 deferFrom)
    : m_shared(std::make_shared<Shared>()), m_readDone(m_shared->readDone.future()),
      m_hashDone(m_shared->hashDone.future())
{
    m_shared->readDone.start();
    m_shared->hashDone.start();
    const bool known = request.appendable && request.known &&
                       request.known->digest.offset() == request.replica.offset;
    if (!known || !plainFile(request.path)) {
        QThreadPool::globalInstance()->start(
            [shared = m_shared, request = std::move(request), deferFrom]() mutable {
                // The request's buffer is moved on, so the read reuses its memory.
                readOn(shared, std::move(request), deferFrom);
            });
        return;
    }
    // Reading what was appended costs a copy; the digest of a large body is left for later.
    try {
        m_shared->read =
            JournalRead::take(std::move(request), deferFrom, JournalRead::Source::plainFileOnly);
    } catch (const std::exception&) {
        // Nothing to send; the next trigger tries again.
    }
    m_shared->readDone.finish();
    if (m_shared->read && m_shared->read->bodyUnhashed)
        hashingPool().start([shared = m_shared] {
            setpriority(PRIO_PROCESS, id_t(gettid()), yieldingNice);
            shared->hashOnce();
        });
    else
        m_shared->hashOnce();
}

void JournalReading::readOn(const std::shared_ptr<Shared>& shared, JournalRead::Request request,
                            qint64 deferFrom)
{
    try {
        shared->read = JournalRead::take(std::move(request), deferFrom);
    } catch (const std::exception&) {
        // Nothing to send; the next trigger tries again.
    }
    // The read is not changed after this: the host reads it from here on.
    shared->readDone.finish();
    shared->hashOnce();
}

QCoro::Task<std::optional<JournalRead>> JournalReading::read() const
{
    const std::shared_ptr<Shared> shared = m_shared;
    co_await QFuture<void>(m_readDone);
    // A copy: a pool thread may go on hashing the body, and co_return would move from a member.
    std::optional<JournalRead> read = shared->read;
    co_return read;
}

QCoro::Task<std::optional<JournalRead::Hashed>> JournalReading::hashed() const
{
    const std::shared_ptr<Shared> shared = m_shared;
    co_await QFuture<void>(m_readDone);
    // A pool thread that has not started yet leaves the digest to the host.
    if (!shared->hashOnce())
        co_await QFuture<void>(m_hashDone);
    std::optional<JournalRead::Hashed> hashed = shared->hashed;
    co_return hashed;
}
