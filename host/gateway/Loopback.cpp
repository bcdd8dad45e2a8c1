/*
 * Accepts loopback connections and limits how many are being read at once. accept() either starts
 * a LoopbackReader or parks the descriptor in m_waiting; when a reader reports to read(), its
 * place goes to the next parked connection, or accepting resumes. Only then does the request go to
 * the handler, or a 400 to the agent. A parked descriptor belongs to this class, and passes to a
 * LoopbackReply once its reading starts.
 */
#include "host/gateway/Loopback.h"

#include "host/HostError.h"
#include "host/gateway/LoopbackReader.h"
#include "host/gateway/LoopbackReply.h"

#include <QJsonObject>
#include <QTcpServer>
#include <csignal>
#include <unistd.h>

namespace {

// Hands over each accepted socket as it is, so the server can read and write it itself.
class Listener : public QTcpServer
{
public:
    Listener(std::function<void(int)> accepted, QObject* parent)
        : QTcpServer(parent), m_accepted(std::move(accepted))
    {}

protected:
    // The base version is not called, so no QTcpSocket is made and the callback must take over the
    // descriptor.
    void incomingConnection(qintptr descriptor) override { m_accepted(int(descriptor)); }

private:
    std::function<void(int)> m_accepted;
};

QJsonObject malformed()
{
    return {{QStringLiteral("error"), QStringLiteral("bad_request")},
            {QStringLiteral("message"), QStringLiteral("Malformed request.")}};
}

} // namespace

Loopback::Loopback(Handler handler, Clock& clock, QObject* parent)
    : Loopback(std::move(handler), clock, Limits(), parent)
{}

Loopback::Loopback(Handler handler, Clock& clock, Limits limits, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_clock(clock), m_limits(limits),
      m_listener(new Listener([this](int descriptor) { accept(descriptor); }, this))
{
    // This holds for the whole process, not just for these sockets.
    std::signal(SIGPIPE, SIG_IGN);
    m_listener->setListenBacklogSize(64);
    if (!m_listener->listen(QHostAddress::LocalHost, 0)) {
        const bool noSocket = m_listener->serverError() == QAbstractSocket::SocketResourceError;
        throw HostError(QStringLiteral("loopback"),
                        noSocket ? QStringLiteral("Could not open a local socket.")
                                 : QStringLiteral("Could not listen on 127.0.0.1."));
    }
    // Kept in a member because serverPort() returns 0 once the listener is closed.
    m_port = m_listener->serverPort();
}

Loopback::~Loopback()
{
    // Parked connections have no LoopbackReply yet that would close them.
    for (const int descriptor : std::as_const(m_waiting))
        ::close(descriptor);
}

void Loopback::close()
{
    m_listener->close();
}

void Loopback::accept(int descriptor)
{
    // QTcpServer can accept several connections in one go, so one may still arrive after
    // startReading() has paused it.
    if (m_reading.size() >= m_limits.reading) {
        m_waiting.append(descriptor);
        m_listener->pauseAccepting();
        return;
    }
    startReading(descriptor);
}

void Loopback::startReading(int descriptor)
{
    auto* reader = new LoopbackReader(
        LoopbackReply::create(descriptor, m_clock), m_clock, m_limits.receive,
        [this](LoopbackReader* done, std::optional<LoopbackRequest> request) {
            read(done, std::move(request));
        },
        this);
    m_reading.insert(reader);
    if (m_reading.size() >= m_limits.reading)
        m_listener->pauseAccepting();
}

void Loopback::read(LoopbackReader* reader, std::optional<LoopbackRequest> request)
{
    // Removed first, so its place is free: with a limit of 16 and one parked, the count drops to
    // 15 and startReading() brings it back to 16. After close() parked connections are still read,
    // but accepting is not resumed.
    m_reading.remove(reader);
    if (!m_waiting.isEmpty())
        startReading(m_waiting.takeFirst());
    else if (m_listener->isListening())
        m_listener->resumeAccepting();
    const std::shared_ptr<LoopbackReply> reply = reader->reply();
    // The reader is still inside its finish() call, so it cannot be deleted on the spot.
    reader->deleteLater();
    if (request)
        m_handler(std::move(*request), reply);
    else
        reply->json(400, malformed());
}
