#pragma once

#include "tests/support/FakeReply.h"
#include "tests/support/FakeSocketClient.h"

#include <QObject>
#include <functional>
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
    // Later upgrades are first shown to `gate`, whose answer, when it gives one, refuses them.
    void setGate(std::function<std::optional<FakeReply>(const FakeRequest&)> gate)
    {
        m_gate = std::move(gate);
    }
    // How the upgrade is refused; none when it is taken.
    std::optional<FakeReply> refusal(const FakeRequest& upgrade) const;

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
    std::function<std::optional<FakeReply>(const FakeRequest&)> m_gate;
    QList<FakeSocketClient*> m_clients;
};
