#pragma once

#include "tests/support/FakeReply.h"
#include "tests/support/FakeSocketClient.h"

#include <QObject>
#include <optional>

// A WebSocket path of the fake server and the clients that connected to it.
class FakeSocketEndpoint : public QObject
{
    Q_OBJECT
public:
    FakeSocketEndpoint(QString path, QObject* parent);

    const QString& path() const { return m_path; }

    // Later upgrades get this answer instead of a WebSocket.
    void refuse(FakeReply reply) { m_refusal = std::move(reply); }
    void acceptUpgrades() { m_refusal.reset(); }
    const std::optional<FakeReply>& refusal() const { return m_refusal; }

    // Every client that connected, first first, including those gone since.
    QList<FakeSocketClient*> clients() const { return m_clients; }
    FakeSocketClient* lastClient() const
    {
        return m_clients.isEmpty() ? nullptr : m_clients.last();
    }
    bool waitForClients(int count, int timeoutMs = 5000) const;

    // Takes over an upgraded connection; the fake server calls this.
    FakeSocketClient* adopt(QSslSocket* socket, FakeRequest upgrade, QByteArray unread);

Q_SIGNALS:
    void clientConnected(FakeSocketClient* client);

private:
    QString m_path;
    std::optional<FakeReply> m_refusal;
    QList<FakeSocketClient*> m_clients;
};
