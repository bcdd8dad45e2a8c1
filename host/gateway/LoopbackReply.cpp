/*
 * Writes an answer to a non-blocking socket. send() passes bytes straight to the system and keeps
 * in m_pending what is not taken; the write notifier then calls flush() until nothing waits. While
 * bytes wait, a stall timer runs, and fail() gives up on the connection when a send fails or that
 * timer fires. close() only marks the end: release() closes the socket, at once or after the last
 * flush.
 */
#include "host/gateway/LoopbackReply.h"

#include "client/async/Clock.h"
#include "client/async/DeleteLater.h"
#include "client/async/TaskSlot.h"
#include "host/Logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QCoro::Task<void> stallAfter(Clock& clock, Cancellation wait, std::function<void()> stalled)
{
    co_await clock.sleep(LoopbackReply::stallLimit, wait);
    stalled();
}

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + (status < 300 ? " OK" : " Error") + "\r\n";
}

} // namespace

LoopbackReply::LoopbackReply(int descriptor, Clock& clock)
    : m_descriptor(descriptor),
      m_writable(new QSocketNotifier(descriptor, QSocketNotifier::Write, this)), m_clock(clock)
{
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    // Each piece of a stream goes out as it is written, not held back for the agent's
    // acknowledgement of the one before.
    const int noDelay = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    // A socket with room is always writable, so the notifier is on only while bytes wait.
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, [this] {
        // A failed send returns 0, so drained() does not follow failed().
        if (flush() > 0)
            Q_EMIT drained();
    });
}

std::shared_ptr<LoopbackReply> LoopbackReply::create(int descriptor, Clock& clock)
{
    return std::shared_ptr<LoopbackReply>(new LoopbackReply(descriptor, clock), DeleteLater());
}

LoopbackReply::~LoopbackReply()
{
    release();
}

QByteArray LoopbackReply::encode(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A successful internal call whose frame has no "result" ends up here.
    if (value.isUndefined())
        return QByteArrayLiteral("null");
    // A document holds only objects and arrays: write the value inside one and unwrap it.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The number 5 is written as "[5]", and dropping the first and last byte leaves "5".
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray LoopbackReply::headText(int status, const Headers& headers)
{
    QByteArray text = statusLine(status) + "Connection: close\r\n";
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        text += header.key() + ": " + header.value() + "\r\n";
    // The empty line ends the head.
    return text + "\r\n";
}

void LoopbackReply::head(int status, const Headers& headers)
{
    if (!m_open)
        return;
    logStatus(status);
    send(headText(status, headers));
}

bool LoopbackReply::write(QByteArrayView bytes)
{
    // The limit is tested before the bytes are added, so a write is taken whole or not at all, and
    // the last one may carry the buffer past the limit.
    if (!isWritable())
        return false;
    send(bytes);
    return !m_broken;
}

void LoopbackReply::json(int status, const QJsonValue& value)
{
    if (!m_open)
        return;
    logStatus(status);
    // Encoded first, because Content-Length needs its size in bytes.
    const QByteArray body = encode(value);
    // One send for the whole answer.
    send(headText(status,
                  {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                   {QByteArrayLiteral("Content-Length"), QByteArray::number(body.size())}}) +
         body);
    close();
}

void LoopbackReply::logStatus(int status) const
{
    qCDebug(lcGateway).noquote() << m_request << status;
}

void LoopbackReply::close()
{
    if (!m_open)
        return;
    m_open = false;
    // With bytes still waiting, the reply holds a pointer to itself, as its owners may all let go
    // now; release() undoes this.
    if (m_pending.isEmpty())
        release();
    else
        m_draining = weak_from_this().lock();
}

void LoopbackReply::send(QByteArrayView bytes)
{
    if (m_broken || m_descriptor < 0)
        return;
    // New bytes queue behind the waiting ones, or they would overtake them.
    if (!m_pending.isEmpty()) {
        m_pending.append(bytes);
        return;
    }
    // Straight from the caller's bytes while the agent takes them all, as it mostly does; only
    // what it does not take now is kept.
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count =
            ::send(m_descriptor, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count > 0) {
            sent += count;
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            fail();
            return;
        }
    }
    if (sent == bytes.size())
        return;
    m_pending = bytes.sliced(sent).toByteArray();
    // Tries once more, and if the socket is still full turns on the notifier and the stall timer.
    flush();
}

qsizetype LoopbackReply::flush()
{
    qsizetype sent = 0;
    bool blocked = false;
    while (sent < m_pending.size()) {
        const ssize_t count = ::send(m_descriptor, m_pending.constData() + sent,
                                     size_t(m_pending.size() - sent), MSG_NOSIGNAL);
        if (count > 0) {
            sent += count;
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            blocked = true;
            break;
        } else {
            fail();
            return 0;
        }
    }
    // If 10 bytes wait and 4 are taken, 6 stay, the notifier is on and the stall timer starts
    // afresh.
    m_pending.remove(0, sent);
    m_writable->setEnabled(blocked);
    if (blocked) {
        // Only what the agent takes counts as reading; a wait already running keeps running.
        if (sent > 0 || !m_stallWait)
            watchStall();
    } else {
        endStallWatch();
        // The reply was closed while bytes waited, and they have now gone out.
        if (!m_open)
            release();
    }
    return sent;
}

void LoopbackReply::fail()
{
    // Set first: from here send() drops everything, and with the notifier off and the stall wait
    // ended, no second failure is reported.
    m_broken = true;
    m_pending.clear();
    endStallWatch();
    m_writable->setEnabled(false);
    if (!m_open)
        release();
    Q_EMIT failed();
}

void LoopbackReply::watchStall()
{
    endStallWatch();
    m_stallWait = Cancellation();
    // A weak pointer, so that a running wait does not keep an abandoned reply alive.
    const std::weak_ptr<LoopbackReply> self = weak_from_this();
    runDetached(stallAfter(m_clock, *m_stallWait,
                           [self] {
                               if (const std::shared_ptr<LoopbackReply> reply = self.lock())
                                   reply->stall();
                           }),
                QStringLiteral("the stall wait of a loopback reply"));
}

void LoopbackReply::endStallWatch()
{
    if (m_stallWait)
        m_stallWait->cancel();
    m_stallWait.reset();
}

void LoopbackReply::stall()
{
    // This wait has just run out, so there is nothing to cancel.
    m_stallWait.reset();
    qCWarning(lcGateway).noquote() << m_request << "- the agent stopped reading; dropped";
    fail();
    // fail() releases only a closed reply; an open one must lose its socket here, even if its
    // owner holds on to it.
    release();
}

void LoopbackReply::release()
{
    endStallWatch();
    if (m_descriptor >= 0) {
        // Off before the descriptor is closed, since the system may give the same number to a new
        // connection.
        m_writable->setEnabled(false);
        ::shutdown(m_descriptor, SHUT_RDWR);
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    // This may drop the last owner; the reply is deleted later, so callers up the stack can still
    // finish.
    m_draining.reset();
}
