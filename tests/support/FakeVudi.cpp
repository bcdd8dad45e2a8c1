/*
 * Accepts connections, turns each into a FakeConnection and answers its requests from what the
 * test has scripted. Every parsed request enters serve, which logs it and picks a WebSocket
 * endpoint, a stream or a route, in that order. Route answers go through schedule, which sends
 * them at once, after a delay, or parks them in m_held until one of the release methods passes
 * them to schedule again. Connections may vanish while an answer waits, so m_held and m_carriers
 * refer to them through QPointer.
 */
#include "tests/support/FakeVudi.h"

#include "tests/support/FakeConnection.h"
#include "tests/support/FakeStream.h"
#include "tests/support/FakeTlsServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/WaitUntil.h"

#include <QTimer>
#include <stdexcept>

namespace {

QSslConfiguration serverTls()
{
    const TestCertificates& certificates = TestCertificates::shared();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificates.server);
    tls.setPrivateKey(certificates.key);
    // The server asks for no client certificate, so clients need only trust the test authority.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // The real server speaks HTTP/1.1 only; offering h2 would let a client take another path.
    tls.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
    return tls;
}

} // namespace

FakeVudi::FakeVudi(QObject* parent) : FakeVudi(Transport::tls, parent)
{}

FakeVudi::FakeVudi(Transport transport, QObject* parent)
    : QObject(parent), m_transport(transport),
      m_server(new FakeTlsServer(serverTls(), this, transport == Transport::tls))
{
    // Port 0 lets the system pick a free port, so servers in parallel tests do not collide. A
    // failed listen throws here, before a test can use a port that was never opened.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("The fake Vudi server could not listen: " +
                                 m_server->errorString().toStdString());
    connect(m_server, &FakeTlsServer::accepted, this, [this](QSslSocket* socket) {
        // No pointer to the connection is kept here: it is a child of this object and comes back
        // as the first argument of the callback whenever it has a request.
        new FakeConnection(
            socket,
            [this](FakeConnection* connection, FakeRequest request) {
                serve(connection, std::move(request));
            },
            this);
    });
}

FakeVudi::~FakeVudi() = default;

quint16 FakeVudi::port() const
{
    return m_server->serverPort();
}

QString FakeVudi::originText() const
{
    return (m_transport == Transport::tls ? QStringLiteral("https://127.0.0.1:%1")
                                          : QStringLiteral("http://127.0.0.1:%1"))
        .arg(port());
}

QUrl FakeVudi::url(QAnyStringView pathAndQuery) const
{
    // StrictMode makes a badly encoded target an invalid QUrl instead of quietly repairing it, so
    // a mistake in a test shows.
    return QUrl(originText() + pathAndQuery.toString(), QUrl::StrictMode);
}

QSslConfiguration FakeVudi::clientTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({TestCertificates::shared().ca});
    return tls;
}

void FakeVudi::on(const QByteArray& method, QAnyStringView path, FakeReply reply)
{
    // The handler owns a copy of the reply, so every request on this route gets the same answer.
    on(method, path, [reply](const FakeRequest&) { return reply; });
}

void FakeVudi::on(const QByteArray& method, QAnyStringView path, FakeHandler handler)
{
    // The method is stored in upper case, so "post" and "POST" name the same route; serve looks it
    // up exactly as the request carries it.
    m_routes[{method.toUpper(), path.toString()}] = std::move(handler);
}

FakeSocketEndpoint* FakeVudi::websocket(QAnyStringView path)
{
    // The reference points into the map: a first call inserts a null pointer, and the assignment
    // below fills that same entry. The server is the endpoint's parent and deletes it.
    FakeSocketEndpoint*& endpoint = m_endpoints[path.toString()];
    if (!endpoint)
        endpoint = new FakeSocketEndpoint(path.toString(), this);
    return endpoint;
}

FakeStream* FakeVudi::stream(const QByteArray& method, QAnyStringView path)
{
    FakeStream*& stream = m_streams[{method.toUpper(), path.toString()}];
    if (!stream)
        stream = new FakeStream(this);
    return stream;
}

void FakeVudi::setSilent(bool silent)
{
    m_server->setSilent(silent);
}

bool FakeVudi::waitForSilentConnections(int count, int timeoutMs) const
{
    return waitUntil([&] { return m_server->silentConnections() >= count; }, timeoutMs);
}

// Takes the matching entries out of m_held first and answers them afterwards in their old order,
// so the list is not being walked while schedule runs.
void FakeVudi::release(QAnyStringView path)
{
    const QString released = path.toString();
    QList<Held> answered;
    m_held.removeIf([&](const Held& held) {
        if (held.path != released)
            return false;
        answered.append(held);
        return true;
    });
    for (Held& held : answered) {
        // With hold still set, schedule would put the reply straight back into m_held. A delay on
        // the reply is kept and starts now.
        held.reply.hold = false;
        // The pointer is null once the connection has been destroyed; its entry is then dropped
        // without an answer.
        if (held.connection)
            schedule(held.connection, held.path, held.reply);
    }
}

void FakeVudi::releaseOldest(QAnyStringView path)
{
    // With /a, /b and /a held in that order, releasing the oldest /a takes index 0 and leaves /b
    // and the second /a. Nothing happens when no entry matches.
    const QString released = path.toString();
    for (qsizetype index = 0; index < m_held.size(); ++index) {
        if (m_held.at(index).path != released)
            continue;
        Held held = m_held.takeAt(index);
        held.reply.hold = false;
        if (held.connection)
            schedule(held.connection, held.path, held.reply);
        return;
    }
}

void FakeVudi::releaseAll()
{
    // The list is emptied before the first answer goes out, so heldCount is already 0 while the
    // answers are sent.
    const QList<Held> answered = std::exchange(m_held, {});
    for (Held held : answered) {
        held.reply.hold = false;
        if (held.connection)
            schedule(held.connection, held.path, held.reply);
    }
}

QList<FakeRequest> FakeVudi::requestsTo(QAnyStringView path) const
{
    QList<FakeRequest> matching;
    for (const FakeRequest& request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

bool FakeVudi::waitForRequests(int count, int timeoutMs) const
{
    return waitUntil([&] { return m_requests.size() >= count; }, timeoutMs);
}

bool FakeVudi::stillConnected(QAnyStringView path) const
{
    const auto found = m_carriers.find(path.toString());
    // False both for a path never requested and for one whose connection object is gone, since the
    // QPointer has then become null.
    return found != m_carriers.end() && found->second;
}

void FakeVudi::serve(FakeConnection* connection, FakeRequest request)
{
    // Logged before any handler runs, so a handler that reads requests() finds its own request as
    // the last one.
    m_requests.append(request);
    m_carriers[request.path] = connection;
    const auto endpoint = m_endpoints.find(request.path);
    const auto stream = m_streams.find({request.method, request.path});
    // A WebSocket path takes only requests that ask for an upgrade. A plain GET to the same path
    // falls through to a stream or a route.
    if (endpoint != m_endpoints.end() &&
        request.header("upgrade").toLower().contains("websocket")) {
        upgrade(connection, endpoint->second, request);
    } else if (stream != m_streams.end()) {
        stream->second->attach(connection);
    } else {
        const auto route = m_routes.find({request.method, request.path});
        // A copy, so a handler may replace its own route while it runs.
        const FakeHandler handler = route == m_routes.end() ? m_otherwise : route->second;
        schedule(connection, request.path,
                 handler ? handler(request)
                         : FakeReply::error(404, QStringLiteral("No route."),
                                            QStringLiteral("not_found")));
    }
    // Emitted after the answer was sent, delayed or held, so a listener finds a held request
    // already counted in heldCount.
    Q_EMIT requestReceived(request);
}

void FakeVudi::upgrade(FakeConnection* connection, FakeSocketEndpoint* endpoint,
                       FakeRequest request)
{
    if (!request.hasHeader("sec-websocket-key")) {
        connection->answer(dated(FakeReply::error(400, QStringLiteral("Not a WebSocket handshake."),
                                                  QStringLiteral("bad_request"))));
    } else if (const std::optional<FakeReply> refused = endpoint->refusal(request)) {
        connection->answer(dated(*refused));
    } else {
        // The socket leaves the connection for good here. Bytes handed back in unread go along
        // with it, so the endpoint can start from them.
        QByteArray unread;
        QSslSocket* socket = connection->takeSocket(&unread);
        endpoint->adopt(socket, std::move(request), std::move(unread));
    }
}

// Hold wins over delay: a reply with both waits in m_held first, and its delay runs only from the
// release.
void FakeVudi::schedule(FakeConnection* connection, const QString& path, FakeReply reply)
{
    if (reply.hold) {
        m_held.append({connection, path, std::move(reply)});
    } else if (reply.delay.count() > 0) {
        // The connection is the timer's context, so the answer is cancelled if the connection is
        // destroyed first. Calling dated inside the timer makes the Date header tell the time of
        // sending, not of the request.
        QTimer::singleShot(reply.delay, connection,
                           [this, connection, reply] { connection->answer(dated(reply)); });
    } else {
        connection->answer(dated(reply));
    }
}

QDateTime FakeVudi::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

FakeReply FakeVudi::dated(FakeReply reply) const
{
    if (!m_clock)
        return reply;
    return reply.withHeader(QByteArrayLiteral("Date"), FakeReply::httpDate(now()));
}
