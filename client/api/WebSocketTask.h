#pragma once

#include "client/async/DeleteLater.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>
#include <chrono>
#include <optional>

class Clock;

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
    // A socket still not open `limit` after start() on `clock` is aborted, which its owner sees
    // as "disconnected". Set it before start(); the clock must outlive the socket.
    void setOpeningDeadline(Clock& clock, std::chrono::milliseconds limit);
    void start();
    // The HTTP status with which the server refused to switch to the WebSocket protocol; none
    // while it has not refused.
    std::optional<int> refusal() const;
    // The connection the socket opened in start(), for a caller that writes whole frames of its
    // own; null before start() and once the connection is gone.
    QTcpSocket* transport() const { return m_transport; }

private:
    void watchOpening();

    LaterPtr<QWebSocket> m_socket;
    QNetworkRequest m_request;
    QPointer<QTcpSocket> m_transport;
    Clock* m_clock = nullptr;
    std::chrono::milliseconds m_openingLimit{0};
};
