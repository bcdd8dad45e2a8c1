#pragma once

#include "client/async/Cancellation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

class Clock;
class QSocketNotifier;

// The answer side of one loopback connection: either one JSON answer, or a head, body bytes as
// they come and a close. Every answer ends the connection. Bytes the agent is not ready to take
// wait here, up to a bound, and go out as it reads; a writer waits for drained() while the
// buffer is full. A closed reply finishes sending them before the socket is closed, so keep it
// in a shared_ptr. An agent that reads nothing for the stall limit while bytes wait is dropped.
// Confined to the thread that made it.
class LoopbackReply : public QObject, public std::enable_shared_from_this<LoopbackReply>
{
    Q_OBJECT

public:
    using Headers = QMap<QByteArray, QByteArray>;

    // Bytes waiting for the agent beyond which write() takes nothing more.
    static constexpr qsizetype bufferLimit = 1 << 20;
    // An agent that takes nothing for this long while bytes wait for it is dropped: as long as
    // the model relay waits for Vudi's next bytes.
    static constexpr std::chrono::milliseconds stallLimit{900'000};

    // Takes over a connected socket, which it makes non-blocking. The last owner to let go may
    // do so inside one of the reply's signals, so the reply is deleted later. The clock times
    // an agent that stops reading; it must outlive the reply.
    static std::shared_ptr<LoopbackReply> create(int descriptor, Clock& clock);
    ~LoopbackReply() override;

    // The status line ("OK" below 300, else "Error"), "Connection: close" and the headers.
    void head(int status, const Headers& headers);
    // True when the bytes were sent or buffered; false once the reply is closed or a send to the
    // agent has failed, and while the buffer is full (nothing is taken then).
    bool write(QByteArrayView bytes);
    // A whole answer: any JSON value, "null" when it cannot be written; then closes.
    void json(int status, const QJsonValue& value);
    // Ends the connection once what was written has gone out; a second call does nothing.
    void close();
    // Names the request in the debug line of the answer's status.
    void describe(const QString& request) { m_request = request; }

    bool isOpen() const { return m_open; }
    // A send failed or the agent stopped reading.
    bool isBroken() const { return m_broken; }
    // Whether write() would take bytes now.
    bool isWritable() const { return m_open && !m_broken && buffered() < bufferLimit; }
    // Bytes written but not yet taken by the agent.
    qsizetype buffered() const { return m_pending.size(); }
    int descriptor() const { return m_descriptor; }

    // JSON text of any value, top-level texts, numbers, booleans and null included.
    static QByteArray encode(const QJsonValue& value);

Q_SIGNALS:
    // A send failed, or the agent stopped reading: it has gone. Emitted once.
    void failed();
    // The agent took some of the buffered bytes.
    void drained();

private:
    LoopbackReply(int descriptor, Clock& clock);

    static QByteArray headText(int status, const Headers& headers);
    void send(QByteArrayView bytes);
    // Sends what waits, as much as the agent takes now; returns how much that was.
    qsizetype flush();
    void fail();
    void release();
    void watchStall();
    void endStallWatch();
    void stall();
    void logStatus(int status) const;

    QString m_request = QStringLiteral("unread request");
    int m_descriptor;
    bool m_open = true;
    bool m_broken = false;
    QByteArray m_pending;
    QSocketNotifier* m_writable;
    Clock& m_clock;
    // The wait for an agent that takes nothing; restarted whenever it takes bytes, ended when
    // nothing waits for it.
    std::optional<Cancellation> m_stallWait;
    // Keeps a closed reply alive until its last bytes have gone out.
    std::shared_ptr<LoopbackReply> m_draining;
};
