#pragma once

#include <QObject>

class QWebSocket;

// Whether the peer's close frame arrived on a socket. QWebSocket also closes the connection
// itself over what the peer sent (a message over its limit, a broken frame), and then reports
// the same aboutToClose and a close code of its own as if the peer had sent it: only its frame
// reader, found among the socket's children, tells the two apart. Without one (another Qt), any
// close counts as the peer's, as the socket reports it.
class CloseFrameWatch : public QObject
{
    Q_OBJECT

public:
    // Made after the socket was opened; a child of the socket.
    explicit CloseFrameWatch(QWebSocket* socket);

    bool arrived() const { return m_arrived; }

private Q_SLOTS:
    void closeFrame();

private:
    bool m_arrived = false;
};
