#pragma once

#include "client/async/DeleteLater.h"

#include <QNetworkRequest>
#include <QWebSocket>

// A WebSocket made for one connection attempt and not yet opened, so that the caller can
// connect to its signals first. Its client aborts it on close().
class WebSocketTask
{
public:
    WebSocketTask(LaterPtr<QWebSocket> socket, QNetworkRequest request)
        : m_socket(std::move(socket)), m_request(std::move(request))
    {}

    QWebSocket* socket() const { return m_socket.get(); }
    const QNetworkRequest& request() const { return m_request; }
    void start();

private:
    LaterPtr<QWebSocket> m_socket;
    QNetworkRequest m_request;
};
