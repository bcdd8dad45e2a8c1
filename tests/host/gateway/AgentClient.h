#pragma once

#include "tests/support/WaitUntil.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <arpa/inet.h>
#include <cerrno>
#include <functional>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

// An agent's end of one loopback connection, on plain socket calls so that it can end its side
// early and read while the server runs on the test's own event loop.
class AgentClient
{
public:
    explicit AgentClient(quint16 port) : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The system completes a loopback connection from the listen backlog.
        if (m_socket < 0 ||
            ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect to the loopback server");
    }
    AgentClient(const AgentClient&) = delete;
    AgentClient& operator=(const AgentClient&) = delete;
    ~AgentClient() { close(); }

    // The text of a request with a Content-Length for its body.
    static QByteArray request(const QByteArray& method, const QByteArray& target,
                              const QList<std::pair<QByteArray, QByteArray>>& headers,
                              const QByteArray& body = {})
    {
        QByteArray text = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (const auto& [name, value] : headers)
            text += name + ": " + value + "\r\n";
        if (!body.isEmpty() || method == "POST")
            text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        return text + "\r\n" + body;
    }

    void send(const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count = ::send(m_socket, bytes.constData() + sent,
                                         size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (count <= 0)
                return;
            sent += count;
        }
    }
    void endSending() { ::shutdown(m_socket, SHUT_WR); }
    void close()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

    // Runs the event loop, taking what arrives, until `done` holds for it or the server ends
    // the connection; returns `done`.
    bool receiveUntil(const std::function<bool(const QByteArray&)>& done, int timeoutMs = 5000)
    {
        waitUntil([&] { return pull() || done(m_received); }, timeoutMs);
        return done(m_received);
    }
    // Everything up to the server's close.
    bool receiveAll(int timeoutMs = 5000)
    {
        return waitUntil([&] { return pull(); }, timeoutMs);
    }
    bool ended() const { return m_ended; }

    const QByteArray& received() const { return m_received; }
    QByteArray head() const { return m_received.left(m_received.indexOf("\r\n\r\n")); }
    QByteArray statusLine() const { return head().left(head().indexOf("\r\n")); }
    int status() const { return statusLine().split(' ').value(1).toInt(); }
    QByteArray header(const QByteArray& name) const
    {
        const QList<QByteArray> lines = head().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0 && lines[i].left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return lines[i].mid(colon + 1).trimmed();
        }
        return {};
    }
    bool hasHeader(const QByteArray& name) const
    {
        return head().toLower().contains("\r\n" + name.toLower() + ":");
    }
    QByteArray body() const
    {
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : m_received.mid(end + 4);
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body()).object(); }

private:
    // Takes what has arrived; true once the server has ended the connection.
    bool pull()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (count > 0) {
                m_received.append(buffer, count);
                continue;
            }
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return false;
            m_ended = true;
            return true;
        }
    }

    int m_socket;
    QByteArray m_received;
    bool m_ended = false;
};
