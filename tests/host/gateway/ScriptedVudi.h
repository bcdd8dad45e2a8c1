#pragma once

#include "tests/support/TestCertificates.h"

#include <QList>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

// Vudi's model endpoint over TLS on loopback, for tests of the connections the relay keeps: it
// counts connections and requests and, by a script, hangs up where a real server may.
class ScriptedVudi : public QTcpServer
{
public:
    // What the server does with a request, in the order requests arrive.
    enum class Act
    {
        Answer,
        // Answers with a chunked body.
        AnswerChunked,
        // Answers, then closes the connection without having said so in the head.
        AnswerThenHangUp,
        // Reads the request, then closes the connection without an answer.
        HangUp,
    };

    explicit ScriptedVudi(QList<Act> acts) : m_acts(std::move(acts))
    {
        listen(QHostAddress::LocalHost, 0);
    }

    QString origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(serverPort()); }

    // The first `count` connections are closed as they arrive, before the TLS handshake.
    int refused = 0;
    // Added to every answer's head.
    QByteArray extraHeader;
    // The protocols the server would agree to in its TLS handshake, its choice first, as a TLS
    // proxy before Vudi may offer them; none: it takes no part in choosing.
    QList<QByteArray> protocols;
    // The protocol each connection agreed on, empty where none was chosen.
    QList<QByteArray> negotiated;

    int connections = 0;
    int requests = 0;
    // Connections this server has begun to close, and those of them whose close has completed.
    int closing = 0;
    int closed = 0;

    static QByteArray answerBody(int request)
    {
        return "{\"answer\":" + QByteArray::number(request) + "}";
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        ++connections;
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            if (socket->property("closedHere").toBool())
                ++closed;
            socket->deleteLater();
        });
        if (connections <= refused) {
            hangUp(*socket);
            return;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(TestCertificates::shared().server);
        tls.setPrivateKey(TestCertificates::shared().key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls.setAllowedNextProtocols(protocols);
        socket->setSslConfiguration(tls);
        connect(socket, &QSslSocket::encrypted, this, [this, socket] {
            negotiated.append(socket->sslConfiguration().nextNegotiatedProtocol());
        });
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            serve(*socket, *buffer);
        });
        socket->startServerEncryption();
    }

private:
    void hangUp(QSslSocket& socket)
    {
        ++closing;
        socket.setProperty("closedHere", true);
        socket.disconnectFromHost();
    }

    void serve(QSslSocket& socket, QByteArray& buffer)
    {
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer.left(headEnd).toLower();
            const qsizetype mark = head.indexOf("content-length:");
            const qsizetype length =
                mark < 0 ? 0
                         : head.mid(mark + 15, head.indexOf("\r\n", mark) - mark - 15)
                               .trimmed()
                               .toLongLong();
            if (buffer.size() < headEnd + 4 + length)
                return;
            buffer.remove(0, headEnd + 4 + length);
            const Act act = m_acts.value(requests, Act::Answer);
            const QByteArray body = answerBody(++requests);
            if (act == Act::HangUp) {
                hangUp(socket);
                return;
            }
            QByteArray answer =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extraHeader;
            if (act == Act::AnswerChunked)
                answer += "Transfer-Encoding: chunked\r\n\r\n" +
                          QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
            else
                answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            socket.write(answer);
            if (act == Act::AnswerThenHangUp) {
                hangUp(socket);
                return;
            }
        }
    }

    QList<Act> m_acts;
};
