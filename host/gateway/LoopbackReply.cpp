#include "host/gateway/LoopbackReply.h"

#include "client/async/DeleteLater.h"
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

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + (status < 300 ? " OK" : " Error") + "\r\n";
}

} // namespace

LoopbackReply::LoopbackReply(int descriptor)
    : m_descriptor(descriptor),
      m_writable(new QSocketNotifier(descriptor, QSocketNotifier::Write, this))
{
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    // Each piece of a stream goes out as it is written, not held back for the agent's
    // acknowledgement of the one before.
    const int noDelay = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, &LoopbackReply::flush);
}

std::shared_ptr<LoopbackReply> LoopbackReply::create(int descriptor)
{
    return std::shared_ptr<LoopbackReply>(new LoopbackReply(descriptor), DeleteLater());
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
    if (value.isUndefined())
        return QByteArrayLiteral("null");
    // A document holds only objects and arrays: write the value inside one and unwrap it.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray LoopbackReply::headText(int status, const Headers& headers)
{
    QByteArray text = statusLine(status) + "Connection: close\r\n";
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        text += header.key() + ": " + header.value() + "\r\n";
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
    if (!m_open || m_broken)
        return false;
    send(bytes);
    return !m_broken;
}

void LoopbackReply::json(int status, const QJsonValue& value)
{
    if (!m_open)
        return;
    logStatus(status);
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
    if (m_pending.isEmpty())
        release();
    else
        m_draining = weak_from_this().lock();
}

void LoopbackReply::send(QByteArrayView bytes)
{
    if (m_broken || m_descriptor < 0)
        return;
    if (!m_pending.isEmpty()) {
        m_pending.append(bytes);
        return;
    }
    m_pending = bytes.toByteArray();
    flush();
}

void LoopbackReply::flush()
{
    qsizetype sent = 0;
    while (sent < m_pending.size()) {
        const ssize_t count = ::send(m_descriptor, m_pending.constData() + sent,
                                     size_t(m_pending.size() - sent), MSG_NOSIGNAL);
        if (count > 0) {
            sent += count;
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_pending.remove(0, sent);
            m_writable->setEnabled(true);
            return;
        } else {
            fail();
            return;
        }
    }
    m_pending.clear();
    m_writable->setEnabled(false);
    if (!m_open)
        release();
}

void LoopbackReply::fail()
{
    m_broken = true;
    m_pending.clear();
    m_writable->setEnabled(false);
    if (!m_open)
        release();
    Q_EMIT failed();
}

void LoopbackReply::release()
{
    if (m_descriptor >= 0) {
        m_writable->setEnabled(false);
        ::shutdown(m_descriptor, SHUT_RDWR);
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_draining.reset();
}
