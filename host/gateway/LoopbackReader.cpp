/*
 * Reads one request from a socket without blocking. Each time the socket is readable, receive()
 * feeds m_parser until it needs no more or the socket runs dry; expire() cuts this short when the
 * time is up. Both end in finish(), which reports to the owner.
 */
#include "host/gateway/LoopbackReader.h"

#include "client/async/Clock.h"
#include "client/async/TaskSlot.h"
#include "host/gateway/LoopbackReply.h"

#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/socket.h>

namespace {

QCoro::Task<void> deadline(Clock& clock, std::chrono::milliseconds allowed,
                           Cancellation cancellation, QPointer<LoopbackReader> reader,
                           std::function<void()> expire)
{
    // The reader may be gone by the time the sleep ends, and the callback holds a bare pointer to
    // it.
    co_await clock.sleep(allowed, cancellation);
    if (reader)
        expire();
}

} // namespace

LoopbackReader::LoopbackReader(std::shared_ptr<LoopbackReply> reply, Clock& clock,
                               std::chrono::milliseconds allowed, Done done, QObject* parent)
    : QObject(parent), m_reply(std::move(reply)), m_done(std::move(done)),
      m_buffer(RequestParser::headLimit, '\0'),
      m_readable(new QSocketNotifier(m_reply->descriptor(), QSocketNotifier::Read, this))
{
    connect(m_readable, &QSocketNotifier::activated, this, &LoopbackReader::receive);
    runDetached(
        deadline(clock, allowed, m_deadline, QPointer<LoopbackReader>(this), [this] { expire(); }),
        QStringLiteral("the receive time-out of a loopback request"));
}

LoopbackReader::~LoopbackReader()
{
    m_deadline.cancel();
}

void LoopbackReader::receive()
{
    while (m_parser.state() == RequestParser::State::Head ||
           m_parser.state() == RequestParser::State::Body) {
        // The reply has made the socket non-blocking, without which this loop would hold up the
        // thread. wanted() must not exceed headLimit, the size of the buffer.
        const ssize_t count =
            ::recv(m_reply->descriptor(), m_buffer.data(), size_t(m_parser.wanted()), 0);
        if (count > 0)
            m_parser.feed(QByteArrayView(m_buffer).first(count));
        else if (count < 0 && errno == EINTR)
            continue;
        else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        else
            m_parser.end();
    }
    finish();
}

void LoopbackReader::expire()
{
    m_parser.end();
    finish();
}

void LoopbackReader::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Bytes left unread would otherwise keep waking the reader.
    m_readable->setEnabled(false);
    m_deadline.cancel();
    std::optional<LoopbackRequest> request;
    if (m_parser.state() == RequestParser::State::Done)
        request = m_parser.takeRequest();
    // Last, as the owner lets go of the reader in this call.
    m_done(this, std::move(request));
}
