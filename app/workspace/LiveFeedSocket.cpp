/*
 * Turns a WebSocket's signals into sends and receives that can be awaited. The signal handlers
 * record what happened in m_messages or m_ended, then wake the waiters through changed(); send()
 * and receive() test that state again after each wake-up. m_ended never goes back to false, so one
 * object serves one connection. The handlers are connected in the constructor, ahead of start(),
 * so that no signal of the opening is missed.
 */
#include "app/workspace/LiveFeedSocket.h"

#include "app/workspace/LiveFeedBroken.h"
#include "app/workspace/Logging.h"
#include "client/async/Wakeup.h"

#include <QJsonDocument>

LiveFeedSocket::LiveFeedSocket(WebSocketTask task) : m_task(std::move(task))
{
    QWebSocket* socket = m_task.socket();
    m_connections.append(QObject::connect(socket, &QWebSocket::connected, [this] { changed(); }));
    m_connections.append(QObject::connect(socket, &QWebSocket::disconnected, [this] { ended(); }));
    m_connections.append(QObject::connect(
        socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), [this] { ended(); }));
    m_connections.append(
        QObject::connect(socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            // Stored as UTF-8 so that text and binary messages share one queue and keep their
            // order of arrival.
            m_messages.append(text.toUtf8());
            changed();
        }));
    m_connections.append(QObject::connect(socket, &QWebSocket::binaryMessageReceived,
                                          [this](const QByteArray& data) {
                                              m_messages.append(data);
                                              changed();
                                          }));
}

LiveFeedSocket::~LiveFeedSocket()
{
    // The socket itself goes later, possibly from inside one of its own signals.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    // The handlers are disconnected by now, so a signal raised by this close cannot reach the
    // object being destroyed.
    if (!m_ended)
        m_task.socket()->close(QWebSocketProtocol::CloseCodeGoingAway);
}

void LiveFeedSocket::start()
{
    m_task.start();
}

QCoro::Task<void> LiveFeedSocket::send(QJsonObject frame)
{
    const QString text = QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    QWebSocket* socket = m_task.socket();
    // A wake-up may also come from an arriving message, so the socket's state is tested again each
    // time.
    while (!m_ended && socket->state() != QAbstractSocket::ConnectedState) {
        const std::shared_ptr<Wakeup> change = nextChange();
        co_await change->wait();
    }
    if (m_ended)
        throw LiveFeedBroken();
    const qint64 sent = socket->sendTextMessage(text);
    // The count is in UTF-8 bytes, not in QString characters: {"a":"é"} has 9 characters but 10
    // bytes.
    if (sent != text.toUtf8().size())
        throw LiveFeedBroken();
}

QCoro::Task<QByteArray> LiveFeedSocket::receive()
{
    while (!m_ended && m_messages.isEmpty()) {
        const std::shared_ptr<Wakeup> change = nextChange();
        co_await change->wait();
    }
    // Messages queued before the connection ended are handed out first. With two left at that
    // point, two calls succeed and the third throws.
    if (m_messages.isEmpty())
        throw LiveFeedBroken();
    co_return m_messages.takeFirst();
}

void LiveFeedSocket::close()
{
    m_messages.clear();
    if (!m_ended) {
        // Set before closing, so that a disconnected signal caused by the close finds the end
        // already recorded and logs nothing.
        m_ended = true;
        m_task.socket()->close(QWebSocketProtocol::CloseCodeGoingAway);
    }
    changed();
}

std::shared_ptr<Wakeup> LiveFeedSocket::nextChange()
{
    // Each wait gets its own Wakeup, listed before the caller suspends; changed() takes it off the
    // list when firing it.
    auto change = std::make_shared<Wakeup>();
    m_waiters.append(change);
    return change;
}

void LiveFeedSocket::changed()
{
    // A woken reader may end this connection, and this object with it.
    const QList<std::shared_ptr<Wakeup>> waiters = std::exchange(m_waiters, {});
    for (const std::shared_ptr<Wakeup>& waiter : waiters)
        waiter->fire();
}

void LiveFeedSocket::ended()
{
    // An error and a disconnect can both report the same end; only the first is logged.
    if (!m_ended) {
        const QWebSocket* socket = m_task.socket();
        const QString error = socket->error() == QAbstractSocket::UnknownSocketError
                                  ? QString()
                                  : QStringLiteral(", ") + socket->errorString();
        qCInfo(lcLiveFeed).noquote().nospace()
            << "connection ended with close code " << int(socket->closeCode()) << error;
    }
    m_ended = true;
    // Stays last, since a woken waiter may destroy this object.
    changed();
}
