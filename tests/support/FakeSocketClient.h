#pragma once

#include "tests/support/FakeRequest.h"

#include <QObject>
#include <QSslSocket>
#include <QStringList>
#include <optional>

// The server side of one WebSocket connection to the fake server. The test reads what the
// client sent and speaks, closes or drops at will. Fragmented messages are joined; extensions
// are not offered; a frame without a mask ends the connection, as a real server does.
class FakeSocketClient : public QObject
{
    Q_OBJECT
public:
    // Answers the handshake of upgrade at once; unread are bytes that followed it.
    FakeSocketClient(QSslSocket* socket, FakeRequest upgrade, QByteArray unread, QObject* parent);

    // The upgrade request, with its headers and query.
    const FakeRequest& request() const { return m_request; }
    // True until the TCP connection ends.
    bool isConnected() const { return m_socket != nullptr; }

    QStringList texts() const { return m_texts; }
    QList<QByteArray> binaries() const { return m_binaries; }
    int pingsReceived() const { return m_pings; }
    int pongsReceived() const { return m_pongs; }
    // The code of the client's close frame (1005 when it gave none), once one came.
    std::optional<quint16> closeCodeReceived() const { return m_closeCode; }
    QString closeReasonReceived() const { return m_closeReason; }

    void sendText(const QString& text);
    void sendBinary(const QByteArray& data);
    void ping(const QByteArray& payload = {});
    // Starts the closing handshake; the connection ends when the client answers it.
    void close(quint16 code, const QString& reason = {});
    // Ends the TCP connection without any closing handshake.
    void drop();
    // On by default; off, the client's pings go unanswered.
    void setAnswersPings(bool answers) { m_answersPings = answers; }

    bool waitForTexts(int count, int timeoutMs = 5000) const;
    bool waitForDisconnected(int timeoutMs = 5000) const;

Q_SIGNALS:
    void textReceived(const QString& text);
    void disconnected();

private:
    void readFrames();
    void handleFrame(quint8 opcode, bool final, QByteArray payload);
    void sendFrame(quint8 opcode, const QByteArray& payload);

    QSslSocket* m_socket;
    FakeRequest m_request;
    QByteArray m_buffer;
    quint8 m_fragmentOpcode = 0;
    QByteArray m_fragments;
    QStringList m_texts;
    QList<QByteArray> m_binaries;
    int m_pings = 0;
    int m_pongs = 0;
    std::optional<quint16> m_closeCode;
    QString m_closeReason;
    bool m_closeSent = false;
    bool m_answersPings = true;
};
