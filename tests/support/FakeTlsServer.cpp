#include "tests/support/FakeTlsServer.h"

FakeTlsServer::FakeTlsServer(QSslConfiguration tls, QObject* parent)
    : QTcpServer(parent), m_tls(std::move(tls))
{}

void FakeTlsServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_tls);
    socket->startServerEncryption();
    Q_EMIT accepted(socket);
}
