#pragma once

#include "host/gateway/ResponseParser.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>

class LoopbackReply;
class QSslSocket;
class QTimer;
class Wakeup;

// One attempt's exchange with Vudi's model endpoint over one connection: writes the request once
// the connection is open, then reads the answer. A success answer (below 400) reaches the agent
// as it arrives: the head at once, then every piece of the body; an error answer is kept whole
// for the caller to read once the exchange has finished. Vudi's answer is read only as fast as
// the agent takes it: while the agent's side is full, Vudi's waits in a bounded buffer and then
// in the network. When the agent has gone, the exchange is abandoned.
class StreamRelay : public QObject
{
    Q_OBJECT

public:
    // The connection becomes the relay's; `request` is the whole request's text.
    StreamRelay(QSslSocket* connection, QByteArray request, std::shared_ptr<LoopbackReply> agent,
                std::chrono::milliseconds silenceLimit);
    ~StreamRelay() override;

    void start();
    // Abandons the exchange and closes the connection.
    void abort();

    // Fired once the exchange has ended: the whole answer went to the agent (or was kept), or
    // the connection failed, or the exchange was abandoned.
    Wakeup& finished() { return *m_finished; }

    // Whether any of the request was written to the connection.
    bool sent() const { return m_sent; }
    // Vudi's status, 0 while no answer has arrived.
    int status() const { return m_parser.status(); }
    const QByteArray& errorBody() const { return m_errorBody; }
    // Why no answer came, when none did.
    const QString& error() const { return m_error; }
    // Once finished: whether the connection may carry the next request; then take it.
    bool reusable() const;
    std::optional<std::chrono::seconds> keepAlive() const { return m_parser.keepAlive(); }
    QSslSocket* takeConnection();

private:
    void send();
    void received();
    void relayHead();
    void ended();
    void failed(QAbstractSocket::SocketError error);
    void checkSilence();
    void finish();

    QPointer<QSslSocket> m_connection;
    QByteArray m_request;
    std::shared_ptr<LoopbackReply> m_agent;
    std::chrono::milliseconds m_silenceLimit;
    ResponseParser m_parser;
    QByteArray m_input;
    QByteArray m_body;
    QByteArray m_errorBody;
    QString m_error;
    bool m_sent = false;
    bool m_headRelayed = false;
    bool m_closedByVudi = false;
    bool m_done = false;
    bool m_aborted = false;
    QTimer* m_silence;
    QElapsedTimer m_lastActivity;
    std::unique_ptr<Wakeup> m_finished;
};
