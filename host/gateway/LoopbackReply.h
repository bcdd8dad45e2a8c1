#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <memory>

class QSocketNotifier;

// The answer side of one loopback connection: either one JSON answer, or a head, body bytes as
// they come and a close. Every answer ends the connection. Bytes the agent is not ready to take
// wait here and go out as it reads; a closed reply finishes sending them before the socket is
// closed, so keep it in a shared_ptr. Confined to the thread that made it.
class LoopbackReply : public QObject, public std::enable_shared_from_this<LoopbackReply>
{
    Q_OBJECT

public:
    using Headers = QMap<QByteArray, QByteArray>;

    // Takes over a connected socket, which it makes non-blocking. The last owner to let go may
    // do so inside one of the reply's signals, so the reply is deleted later.
    static std::shared_ptr<LoopbackReply> create(int descriptor);
    ~LoopbackReply() override;

    // The status line ("OK" below 300, else "Error"), "Connection: close" and the headers.
    void head(int status, const Headers& headers);
    // False once the reply is closed or a send to the agent has failed.
    bool write(QByteArrayView bytes);
    // A whole answer: any JSON value, "null" when it cannot be written; then closes.
    void json(int status, const QJsonValue& value);
    // Ends the connection once what was written has gone out; a second call does nothing.
    void close();
    // Names the request in the debug line of the answer's status.
    void describe(const QString& request) { m_request = request; }

    bool isOpen() const { return m_open; }
    int descriptor() const { return m_descriptor; }

    // JSON text of any value, top-level texts, numbers, booleans and null included.
    static QByteArray encode(const QJsonValue& value);

Q_SIGNALS:
    // A send failed: the agent has gone. Emitted once.
    void failed();

private:
    explicit LoopbackReply(int descriptor);

    static QByteArray headText(int status, const Headers& headers);
    void send(QByteArrayView bytes);
    void flush();
    void fail();
    void release();
    void logStatus(int status) const;

    QString m_request = QStringLiteral("unread request");
    int m_descriptor;
    bool m_open = true;
    bool m_broken = false;
    QByteArray m_pending;
    QSocketNotifier* m_writable;
    // Keeps a closed reply alive until its last bytes have gone out.
    std::shared_ptr<LoopbackReply> m_draining;
};
