/*
 * Carries one request to Vudi and its answer to the agent, driven by socket signals. start() arms
 * the silence timer and send() writes once the connection is ready; received() then reads, parses
 * and passes the body on at the agent's pace. Bodies of errors are collected instead. A complete,
 * broken, silent or aborted transfer ends in finish(), which fires the wakeup once; results and
 * connection are to be taken after that.
 */
#include "host/gateway/StreamRelay.h"

#include "client/async/Wakeup.h"
#include "host/gateway/LoopbackReply.h"
#include "host/gateway/VudiConnections.h"

#include <QSslSocket>
#include <QTimer>

namespace {

// The most read from Vudi at once.
constexpr qsizetype readPiece = 1 << 16;

QString unreadable()
{
    return QStringLiteral("Velquarin's answer could not be read.");
}

QString silent()
{
    return QStringLiteral("Velquarin sent nothing for too long.");
}

} // namespace

StreamRelay::StreamRelay(QSslSocket* connection, QByteArray request,
                         std::shared_ptr<LoopbackReply> agent,
                         std::chrono::milliseconds silenceLimit)
    : m_connection(connection), m_request(std::move(request)), m_agent(std::move(agent)),
      m_silenceLimit(silenceLimit), m_silence(new QTimer(this)),
      m_finished(std::make_unique<Wakeup>())
{
    // Takes over the connection, which stays this relay's until takeConnection() gives it up.
    connection->setParent(this);
    // Vudi's answer waits in the network, not here, while the agent is slow to read.
    connection->setReadBufferSize(LoopbackReply::bufferLimit);
    // Both signals lead to send(), which asks whether the connection is ready and writes at
    // whichever comes first with a yes.
    connect(connection, &QSslSocket::connected, this, &StreamRelay::send);
    connect(connection, &QSslSocket::encrypted, this, &StreamRelay::send);
    connect(connection, &QSslSocket::readyRead, this, &StreamRelay::received);
    // A long request on its way counts as activity, as an answer on its way does.
    connect(connection, &QSslSocket::bytesWritten, this, [this] { m_lastActivity.restart(); });
    connect(connection, &QSslSocket::disconnected, this, &StreamRelay::ended);
    connect(connection, &QSslSocket::errorOccurred, this, &StreamRelay::failed);
    // Resumes reading that stopped for lack of room: readyRead() does not come again for bytes
    // already waiting.
    connect(m_agent.get(), &LoopbackReply::drained, this, &StreamRelay::received);
    connect(m_agent.get(), &LoopbackReply::failed, this, &StreamRelay::abort);
    m_silence->setSingleShot(true);
    connect(m_silence, &QTimer::timeout, this, &StreamRelay::checkSilence);
}

StreamRelay::~StreamRelay()
{
    // Before the members go: the connection may report its close while it is being deleted.
    if (m_connection) {
        m_connection->disconnect(this);
        delete m_connection;
    }
}

void StreamRelay::start()
{
    m_lastActivity.start();
    m_silence->start(m_silenceLimit);
    // A connection kept from an earlier request is connected already and will emit neither signal,
    // so sending is tried at once.
    send();
}

void StreamRelay::send()
{
    if (m_sent || m_done || !m_connection || !VudiConnections::ready(*m_connection))
        return;
    // Set before the write, so a request that may have gone out in part counts as sent and is not
    // repeated by ModelRelay.
    m_sent = true;
    m_connection->write(m_request);
    m_connection->flush();
    m_request.clear();
}

void StreamRelay::abort()
{
    if (m_done || m_aborted)
        return;
    // Holds off received() and the silence check until the queued finish() runs.
    m_aborted = true;
    if (m_connection) {
        // Comes before abort(), whose own signals would otherwise call ended() in the middle of
        // this.
        m_connection->disconnect(this);
        m_connection->abort();
    }
    // Queued: the one waiting may let go of this relay once it hears of the end.
    QMetaObject::invokeMethod(this, &StreamRelay::finish, Qt::QueuedConnection);
}

bool StreamRelay::reusable() const
{
    // Unread bytes would be taken for the start of the next answer, so the socket must be empty
    // too, beyond what the parser has seen.
    return m_done && !m_aborted && m_parser.reusable() && m_connection &&
           m_connection->bytesAvailable() == 0 && VudiConnections::ready(*m_connection);
}

QSslSocket* StreamRelay::takeConnection()
{
    QSslSocket* connection = m_connection;
    if (connection) {
        connection->disconnect(this);
        connection->setParent(nullptr);
    }
    // Keeps the destructor from deleting a connection that now belongs to the caller.
    m_connection = nullptr;
    return connection;
}

void StreamRelay::received()
{
    if (m_done || m_aborted || !m_connection)
        return;
    for (;;) {
        const ResponseParser::Stage stage = m_parser.stage();
        // Stops at the end of the response and leaves later bytes in the socket, where reusable()
        // notices them.
        if (stage != ResponseParser::Stage::Head && stage != ResponseParser::Stage::Body)
            break;
        qsizetype room = readPiece;
        const int status = m_parser.status();
        // Before the head is read, and for errors, nothing is known to go to the agent, so a full
        // piece is read regardless of its buffer.
        if (status > 0 && status < 400) {
            // Only as much as the agent's side has room for; the rest is read once it drains.
            if (!m_agent->isWritable())
                break;
            room = std::min(room, LoopbackReply::bufferLimit - m_agent->buffered());
        }
        m_input.resize(room);
        const qint64 count = m_connection->read(m_input.data(), room);
        if (count <= 0)
            break;
        m_lastActivity.restart();
        m_body.clear();
        m_parser.take(QByteArrayView(m_input.constData(), count), m_body);
        // One piece can hold the head and the first of the body; the head has to reach the agent
        // before the write below.
        if (!m_headRelayed && m_parser.status() != 0)
            relayHead();
        if (m_body.isEmpty())
            continue;
        if (m_parser.status() >= 400) {
            m_errorBody += m_body;
        } else if (!m_agent->write(m_body) || !m_agent->isOpen() || m_agent->isBroken()) {
            // The agent can no longer be written to, so Vudi's answer is given up as well.
            abort();
            return;
        }
    }
    // Vudi may close while bytes still wait for a slow agent. The parser hears of it only once
    // they are read; until then drained() brings control back here.
    if (m_closedByVudi && m_connection->bytesAvailable() == 0)
        m_parser.closed();
    switch (m_parser.stage()) {
    case ResponseParser::Stage::Head:
    case ResponseParser::Stage::Body:
        return;
    case ResponseParser::Stage::Malformed:
        if (m_error.isEmpty())
            m_error = unreadable();
        break;
    case ResponseParser::Stage::Cut:
        // Keeps an earlier, more exact error if failed() has stored one.
        if (m_error.isEmpty())
            m_error = m_connection->errorString();
        break;
    case ResponseParser::Stage::Complete:
        break;
    }
    finish();
}

void StreamRelay::relayHead()
{
    // Set for errors too, although the agent gets no head for them: ModelRelay answers those
    // itself.
    m_headRelayed = true;
    const int status = m_parser.status();
    if (status >= 400)
        return;
    QByteArray type = m_parser.header(QByteArrayLiteral("content-type"));
    if (type.isEmpty())
        type = QByteArrayLiteral("application/json");
    m_agent->head(status, {{QByteArrayLiteral("Content-Type"), type},
                           {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")}});
}

void StreamRelay::ended()
{
    // An error and the disconnect may both lead here; the second call finds m_done set or changes
    // nothing.
    m_closedByVudi = true;
    received();
}

void StreamRelay::failed(QAbstractSocket::SocketError error)
{
    // A close by Vudi is no error yet: it is the normal end of a body without a length. If it cuts
    // the response short, received() takes the text then.
    if (error != QAbstractSocket::RemoteHostClosedError && m_error.isEmpty() && m_connection)
        m_error = m_connection->errorString();
    ended();
}

void StreamRelay::checkSilence()
{
    const std::chrono::milliseconds quiet(m_lastActivity.elapsed());
    if (m_done || m_aborted)
        return;
    if (quiet < m_silenceLimit) {
        // Activity only moves the time stamp, not the timer. With a limit of 900,000 ms and the
        // last activity at 600,000, the timer fires at 900,000, sees 300,000 of quiet and waits
        // 600,000 more.
        m_silence->start(m_silenceLimit - quiet);
        return;
    }
    m_error = silent();
    m_aborted = true;
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->abort();
    }
    // Ends the parser's stage as a close would; m_aborted still keeps the connection from being
    // reused.
    m_parser.closed();
    finish();
}

void StreamRelay::finish()
{
    // Several paths can end a transfer, among them a queued call from abort(); the wakeup fires
    // for the first.
    if (m_done)
        return;
    m_done = true;
    m_silence->stop();
    // Last: the one waiting may take the connection, or let go of this relay, right away.
    m_finished->fire();
}
