#pragma once

#include "tests/support/FakeReply.h"

#include <QObject>
#include <QPointer>

class FakeConnection;

// A route of the fake server whose answer body the test writes piece by piece, as a server
// streams server-sent events: each request gets the head at once (chunked, no length), then
// every send() goes out as one chunk. The test sees when the client has hung up.
class FakeStream : public QObject
{
    Q_OBJECT
public:
    explicit FakeStream(QObject* parent = nullptr);

    // Status and headers of the head; 200 with "text/event-stream" unless changed.
    void setHead(int status, QList<std::pair<QByteArray, QByteArray>> headers);

    // One chunk to the latest request's client.
    void send(const QByteArray& piece);
    // Ends the latest answer's body.
    void finish();

    int requestCount() const { return m_requests; }
    // Bytes sent to the latest request's client that it has not yet taken.
    qint64 unsentBytes() const;
    // Whether the latest request's client is still connected.
    bool clientConnected() const { return !m_connection.isNull(); }

    void attach(FakeConnection* connection);

private:
    FakeReply m_head;
    QPointer<FakeConnection> m_connection;
    int m_requests = 0;
};
