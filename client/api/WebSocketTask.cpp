#include "client/api/WebSocketTask.h"

#include "client/async/Clock.h"
#include "client/async/TaskSlot.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSslSocket>

namespace {

// The codes the socket closes with when what arrived broke the protocol or the size limit.
bool isViolation(QWebSocketProtocol::CloseCode code)
{
    return code == QWebSocketProtocol::CloseCodeProtocolError ||
           code == QWebSocketProtocol::CloseCodeWrongDatatype ||
           code == QWebSocketProtocol::CloseCodeTooMuchData;
}

QCoro::Task<void> abortUnopened(QPointer<QWebSocket> socket, Clock& clock,
                                std::chrono::milliseconds limit, Cancellation settled)
{
    co_await clock.sleep(limit, settled);
    if (socket && socket->state() != QAbstractSocket::ConnectedState)
        socket->abort();
}

} // namespace

void WebSocketTask::setOpeningDeadline(Clock& clock, std::chrono::milliseconds limit)
{
    m_clock = &clock;
    m_openingLimit = limit;
}

void WebSocketTask::start()
{
    m_socket->open(m_request);
    m_transport = m_socket->findChild<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly);
    if (m_clock)
        watchOpening();
    // On a broken frame QWebSocket sends its close frame from inside its read handler, and the
    // flush reads and hands on the next bytes before that returns: with a peer that keeps
    // sending, the recursion overflows the stack. At the first write of that close frame, stop
    // handing on what arrives and drop the connection once the stack has unwound.
    QWebSocket* socket = m_socket.get();
    auto* transport = qobject_cast<QSslSocket*>(m_transport.get());
    if (!transport)
        return;
    QObject::connect(transport, &QIODevice::bytesWritten, socket, [socket, transport] {
        if (!isViolation(socket->closeCode()))
            return;
        QObject::disconnect(transport, &QIODevice::readyRead, socket, nullptr);
        QMetaObject::invokeMethod(transport, &QAbstractSocket::abort, Qt::QueuedConnection);
    });
}

void WebSocketTask::watchOpening()
{
    // The deadline ends as soon as the opening has ended, one way or the other.
    const Cancellation settled;
    QWebSocket* socket = m_socket.get();
    const auto settle = [settled] {
        settled.cancel();
    };
    QObject::connect(socket, &QWebSocket::connected, socket, settle);
    QObject::connect(socket, &QWebSocket::disconnected, socket, settle);
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                     settle);
    QObject::connect(socket, &QObject::destroyed, settle);
    runDetached(abortUnopened(QPointer<QWebSocket>(socket), *m_clock, m_openingLimit, settled),
                QStringLiteral("The opening deadline of a WebSocket"));
}

std::optional<int> WebSocketTask::refusal() const
{
    // QWebSocket reports an answer other than "101 Switching Protocols" only in its error text,
    // which names the status.
    static const QRegularExpression status(QStringLiteral("status code: (\\d{3})\\b"));
    const QRegularExpressionMatch match = status.match(m_socket->errorString());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}
