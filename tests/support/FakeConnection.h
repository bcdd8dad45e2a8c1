#pragma once

#include "tests/support/FakeReply.h"
#include "tests/support/FakeRequest.h"

#include <QObject>
#include <QSslSocket>
#include <functional>

// One client connection to the fake server: reads HTTP/1.1 requests one after another and
// writes the answers the server chooses. It deletes itself when the connection ends.
class FakeConnection : public QObject
{
    Q_OBJECT
public:
    // Called once per request; the answer may come later through answer().
    using Serve = std::function<void(FakeConnection*, FakeRequest)>;

    FakeConnection(QSslSocket* socket, Serve serve, QObject* parent);

    // Answers the request being served, then reads the next one. Ignored once the client left.
    void answer(const FakeReply& reply);
    // A streamed answer to the request being served: the head (chunked, no length) now, then
    // each chunk as it is given, then the end of the body.
    void beginStream(const FakeReply& head);
    void sendChunk(const QByteArray& piece);
    void endStream();
    // Bytes written to the client that the connection has not yet sent.
    qint64 unsentBytes() const
    {
        return m_socket ? m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() : 0;
    }
    // Gives up the socket, and the bytes read past the request, for a WebSocket to use.
    QSslSocket* takeSocket(QByteArray* unread);

private:
    void serveNext();

    QSslSocket* m_socket;
    Serve m_serve;
    QByteArray m_buffer;
    bool m_serving = false;
    bool m_closeAfterAnswer = false;
};
