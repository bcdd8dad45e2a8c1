/*
 * Decides whether an upgrade is refused and keeps the clients that were taken, which stay as
 * children of the endpoint after they disconnect so a test can still inspect them.
 */
#include "tests/support/FakeSocketEndpoint.h"

#include "tests/support/WaitUntil.h"

FakeSocketEndpoint::FakeSocketEndpoint(QString path, QObject* parent)
    : QObject(parent), m_path(std::move(path))
{}

std::optional<FakeReply> FakeSocketEndpoint::refusal(const FakeRequest& upgrade) const
{
    if (m_gate) {
        if (std::optional<FakeReply> refused = m_gate(upgrade))
            return refused;
    }
    // A gate that returns nothing does not overrule a standing refusal set by refuse().
    return m_refusal;
}

bool FakeSocketEndpoint::waitForClients(int count, int timeoutMs) const
{
    return waitUntil([&] { return m_clients.size() >= count; }, timeoutMs);
}

FakeSocketClient* FakeSocketEndpoint::adopt(QSslSocket* socket, FakeRequest upgrade,
                                            QByteArray unread)
{
    auto* client = new FakeSocketClient(socket, std::move(upgrade), std::move(unread), this);
    // Listed before the signal, so lastClient() is already this client in a connected slot.
    m_clients.append(client);
    Q_EMIT clientConnected(client);
    return client;
}
