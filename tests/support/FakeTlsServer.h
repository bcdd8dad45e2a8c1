#pragma once

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

// A TCP server whose every connection starts the server side of TLS at once; without
// `encrypted`, connections stay plain TCP.
class FakeTlsServer : public QTcpServer
{
    Q_OBJECT
public:
    FakeTlsServer(QSslConfiguration tls, QObject* parent, bool encrypted = true);

    // While silent, connections are accepted and then never answered: no TLS handshake, no
    // HTTP. They stay open until the client gives up.
    void setSilent(bool silent) { m_silent = silent; }
    int silentConnections() const { return m_silentConnections; }

Q_SIGNALS:
    // The socket is a child of the server; its decrypted bytes arrive as readyRead.
    void accepted(QSslSocket* socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslConfiguration m_tls;
    bool m_encrypted;
    bool m_silent = false;
    int m_silentConnections = 0;
};
