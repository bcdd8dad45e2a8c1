/*
 * Wraps each incoming descriptor in a QSslSocket and announces it through accepted, without
 * waiting for the handshake to finish.
 */
#include "tests/support/FakeTlsServer.h"

FakeTlsServer::FakeTlsServer(QSslConfiguration tls, QObject* parent, bool encrypted)
    : QTcpServer(parent), m_tls(std::move(tls)), m_encrypted(encrypted)
{}

void FakeTlsServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Leaving before accepted is emitted keeps the socket open as an idle child of the server.
    if (m_silent) {
        ++m_silentConnections;
        return;
    }
    if (m_encrypted) {
        socket->setSslConfiguration(m_tls);
        socket->startServerEncryption();
    }
    Q_EMIT accepted(socket);
}
