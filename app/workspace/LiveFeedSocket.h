#pragma once

#include "client/api/WebSocketTask.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

class Wakeup;

// One connection attempt of the live feed. Frames go out once the socket is open; the messages
// that arrive, text or binary, wait in order for the one reader. Once the connection has ended
// (it never opened, the server closed or dropped it, or close() was called) sends fail, and so
// does receive() after the messages that arrived before the end.
class LiveFeedSocket
{
public:
    explicit LiveFeedSocket(WebSocketTask task);
    ~LiveFeedSocket();
    LiveFeedSocket(const LiveFeedSocket&) = delete;
    LiveFeedSocket& operator=(const LiveFeedSocket&) = delete;

    void start();
    // Sends the frame as one compact JSON text message; throws LiveFeedBroken when it cannot.
    QCoro::Task<void> send(QJsonObject frame);
    // The next message's bytes (a text message as UTF-8); throws LiveFeedBroken once ended.
    QCoro::Task<QByteArray> receive();
    // The HTTP status with which the server refused to open the connection, if it did.
    std::optional<int> refusal() const { return m_task.refusal(); }
    // Closes with 1001 (going away) and no reason. A send or receive waiting fails at once and
    // messages not yet read are dropped.
    void close();

private:
    std::shared_ptr<Wakeup> nextChange();
    void changed();
    void ended();

    WebSocketTask m_task;
    QList<QMetaObject::Connection> m_connections;
    QList<QByteArray> m_messages;
    QList<std::shared_ptr<Wakeup>> m_waiters;
    bool m_ended = false;
};
