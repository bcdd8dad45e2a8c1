#include "client/api/WebSocketTask.h"

#include <QSslSocket>

namespace {

// The codes the socket closes with when what arrived broke the protocol or the size limit.
bool isViolation(QWebSocketProtocol::CloseCode code)
{
    return code == QWebSocketProtocol::CloseCodeProtocolError ||
           code == QWebSocketProtocol::CloseCodeWrongDatatype ||
           code == QWebSocketProtocol::CloseCodeTooMuchData;
}

} // namespace

void WebSocketTask::start()
{
    m_socket->open(m_request);
    // On a broken frame QWebSocket sends its close frame from inside its read handler, and the
    // flush reads and hands on the next bytes before that returns: with a peer that keeps
    // sending, the recursion overflows the stack. At the first write of that close frame, stop
    // handing on what arrives and drop the connection once the stack has unwound.
    QWebSocket* socket = m_socket.get();
    QSslSocket* transport = socket->findChild<QSslSocket*>(QString(), Qt::FindDirectChildrenOnly);
    if (!transport)
        return;
    QObject::connect(transport, &QIODevice::bytesWritten, socket, [socket, transport] {
        if (!isViolation(socket->closeCode()))
            return;
        QObject::disconnect(transport, &QIODevice::readyRead, socket, nullptr);
        QMetaObject::invokeMethod(transport, &QAbstractSocket::abort, Qt::QueuedConnection);
    });
}
