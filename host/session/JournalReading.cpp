#include "host/session/JournalReading.h"

#include <QThreadPool>
#include <chrono>
#include <exception>
#include <qcorofuture.h>
#include <thread>

namespace {

// How long the hashing thread looks for the reader's next piece before it sleeps.
constexpr std::chrono::microseconds lookingAgain{250};
// The host is woken when this much of a followed body is left to hash, about a thread's
// wake-up's worth, and then looks for the end for a while before it sleeps again.
constexpr qint64 hashedAfterWaking = 64 * 1024;
constexpr std::chrono::microseconds lookingForTheEnd{100};

// Whether `ready` held within `span`, looked for again and again.
template <typename Ready> bool seenWithin(std::chrono::microseconds span, Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + span;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

template <typename Value> void JournalReading::Followed::set(std::atomic<Value>& field, Value value)
{
    {
        const std::lock_guard held(lock);
        field.store(value, std::memory_order_release);
    }
    moved.notify_one();
}

template <typename Ready> void JournalReading::Followed::await(Ready ready)
{
    if (seenWithin(lookingAgain, ready))
        return;
    std::unique_lock held(lock);
    moved.wait(held, ready);
}

void JournalReading::Shared::finishHash()
{
    hashNearlyDone.finish();
    hashFinished.store(true, std::memory_order_release);
    hashDone.finish();
}

// Passes each piece of a followed body on to the hashing thread.
class JournalReading::Follower final : public JournalRead::Follower
{
public:
    explicit Follower(Followed& followed) : m_followed(followed) {}

    bool begun() const { return m_followed.begun; }

    QByteArray& begin(const JournalRead::Hashed& start, qint64 size) override
    {
        m_followed.start = start;
        m_followed.buffer = QByteArray(size, Qt::Uninitialized);
        m_followed.set(m_followed.begun, true);
        return m_followed.buffer;
    }

    void wholeLines(qint64 bytes) override { m_followed.set(m_followed.wholeLines, bytes); }

private:
    Followed& m_followed;
};

JournalReading::JournalReading(JournalRead::Request request, qint64 deferFrom)
    : m_shared(std::make_shared<Shared>()), m_readDone(m_shared->readDone.future()),
      m_hashNearlyDone(m_shared->hashNearlyDone.future()), m_hashDone(m_shared->hashDone.future())
{
    m_shared->readDone.start();
    m_shared->hashNearlyDone.start();
    m_shared->hashDone.start();
    // After a prefix hashed before, a large body can be hashed as it is read. The hashing thread
    // is started with the reading one, which the pool runs first, and waits only for it.
    const bool followed = request.appendable && request.known &&
                          request.known->digest.offset() == request.replica.offset;
    QThreadPool::globalInstance()->start(
        [shared = m_shared, request = std::move(request), deferFrom, followed] {
            readOn(shared, request, deferFrom, followed);
        });
    if (followed)
        QThreadPool::globalInstance()->start([shared = m_shared] { hashAsRead(shared); });
}

void JournalReading::readOn(const std::shared_ptr<Shared>& shared,
                            const JournalRead::Request& request, qint64 deferFrom, bool followed)
{
    Follower follower(shared->followed);
    try {
        shared->read = JournalRead::take(request, deferFrom, followed ? &follower : nullptr);
    } catch (const std::exception&) {
        // Nothing to send; the next trigger tries again.
    }
    // The read is not changed after this: the host's and the hashing thread read it from here on.
    shared->followed.set(shared->followed.readOver, true);
    shared->readDone.finish();
    if (follower.begun())
        return;
    if (shared->read) {
        try {
            shared->hashed = shared->read->hashedWithBody();
        } catch (const std::exception&) {
            // The next pass hashes the whole journal again.
        }
    }
    shared->finishHash();
}

void JournalReading::hashAsRead(const std::shared_ptr<Shared>& shared)
{
    Followed& followed = shared->followed;
    followed.await([&] { return followed.begun.load() || followed.readOver.load(); });
    // The reading thread hashes a body it did not hand over piece by piece.
    if (!followed.begun)
        return;
    try {
        JournalDigest digest = followed.start->digest;
        const char* const body = followed.buffer.constData();
        qint64 hashedBytes = 0;
        bool over = false;
        while (!over) {
            followed.await([&] {
                return followed.wholeLines.load() > hashedBytes || followed.readOver.load();
            });
            // Read in this order, the lines counted are all there are once the read is over.
            over = followed.readOver;
            const qint64 upTo = followed.wholeLines;
            if (over) {
                const qint64 tail = std::max(hashedBytes, upTo - hashedAfterWaking);
                digest.add(QByteArrayView(body + hashedBytes, tail - hashedBytes));
                hashedBytes = tail;
                shared->hashNearlyDone.finish();
            }
            digest.add(QByteArrayView(body + hashedBytes, upTo - hashedBytes));
            hashedBytes = upTo;
        }
        const std::optional<JournalRead>& read = shared->read;
        if (read && read->bodyUnhashed && read->hashed && read->body.size() == hashedBytes)
            shared->hashed =
                JournalRead::Hashed{std::move(digest), read->hashed->device, read->hashed->inode};
        else if (read && !read->bodyUnhashed)
            shared->hashed = read->hashed;
    } catch (const std::exception&) {
        // The next pass hashes the whole journal again.
    }
    shared->finishHash();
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
    co_await QFuture<void>(m_hashNearlyDone);
    if (!seenWithin(lookingForTheEnd, [&] { return shared->hashFinished.load(); }))
        co_await QFuture<void>(m_hashDone);
    std::optional<JournalRead::Hashed> hashed = shared->hashed;
    co_return hashed;
}
