/*
 * Notes the arrival of the peer's close frame by searching the socket's children for the one that
 * has the reader's signal, and listens to the socket's aboutToClose when there is none.
 */
#include "host/channel/CloseFrameWatch.h"

#include <QMetaMethod>
#include <QWebSocket>

namespace {

// The reader's signal for a close frame, as Qt 6 names it.
constexpr const char* closeSignal = "closeReceived(QWebSocketProtocol::CloseCode,QString)";

QObject* frameReader(QWebSocket* socket)
{
    for (QObject* child : socket->children()) {
        if (child->metaObject()->indexOfSignal(closeSignal) >= 0)
            return child;
    }
    return nullptr;
}

} // namespace

CloseFrameWatch::CloseFrameWatch(QWebSocket* socket) : QObject(socket)
{
    if (QObject* reader = frameReader(socket)) {
        // Connected through the meta-object because the reader is reached only as a QObject. The
        // slot is looked up by its name too, so renaming closeFrame() would still compile but
        // break this.
        const QMetaMethod signal =
            reader->metaObject()->method(reader->metaObject()->indexOfSignal(closeSignal));
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("closeFrame()"));
        connect(reader, signal, this, slot);
        return;
    }
    connect(socket, &QWebSocket::aboutToClose, this, &CloseFrameWatch::closeFrame);
}

void CloseFrameWatch::closeFrame()
{
    m_arrived = true;
}
