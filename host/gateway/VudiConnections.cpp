#include "host/gateway/VudiConnections.h"

#include "client/async/Clock.h"

#include <QSslSocket>
#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <utility>

namespace {

// A server that names its idle time closes at that moment: give up the connection a little
// before, so that a request never crosses the server's close.
constexpr std::chrono::seconds closeMargin{1};

// The relay writes HTTP/1.1 itself and reads Vudi only as fast as the agent takes it. Offered
// HTTP/2, a server or a proxy before it could choose it: it would read none of the request, and
// HTTP/2's own flow control would not follow the relay's bounded reading.
QSslConfiguration http11Only(QSslConfiguration tls)
{
    tls.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
    return tls;
}

} // namespace

VudiConnections::VudiConnections(QUrl origin, QSslConfiguration tls, Clock& clock, QObject* parent)
    : QObject(parent), m_origin(std::move(origin)), m_tls(http11Only(std::move(tls))),
      m_clock(clock)
{}

VudiConnections::~VudiConnections()
{
    // Out of the list first: a connection may report its close while it is being deleted.
    for (const Idle& idle : std::exchange(m_idle, {})) {
        idle.connection->disconnect(this);
        delete idle.connection;
    }
}

bool VudiConnections::ready(const QSslSocket& connection)
{
    return connection.state() == QAbstractSocket::ConnectedState &&
           (connection.mode() == QSslSocket::UnencryptedMode || connection.isEncrypted());
}

QSslSocket* VudiConnections::open()
{
    const std::chrono::milliseconds now = m_clock.now();
    // The freshest first: the least likely to have been closed by the server meanwhile.
    while (!m_idle.empty()) {
        const Idle idle = m_idle.back();
        m_idle.pop_back();
        idle.connection->disconnect(this);
        if (now < idle.until && stillOpen(*idle.connection))
            return idle.connection;
        idle.connection->deleteLater();
    }
    return connect();
}

QSslSocket* VudiConnections::connect()
{
    auto* connection = new QSslSocket();
    connection->setSslConfiguration(m_tls);
    // The request goes out in one piece, and is not held back for an acknowledgement.
    QObject::connect(connection, &QSslSocket::connected, connection, [connection] {
        connection->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
    const bool secure = m_origin.scheme() == QLatin1String("https");
    const QString host = m_origin.host();
    const quint16 port = quint16(m_origin.port(secure ? 443 : 80));
    if (secure)
        connection->connectToHostEncrypted(host, port);
    else
        connection->connectToHost(host, port);
    return connection;
}

void VudiConnections::keep(QSslSocket* connection, std::optional<std::chrono::seconds> keepAlive)
{
    if (!stillOpen(*connection)) {
        connection->deleteLater();
        return;
    }
    // Those the server may have closed meanwhile go first.
    const std::chrono::milliseconds now = m_clock.now();
    std::vector<QSslSocket*> expired;
    for (const Idle& idle : m_idle) {
        if (idle.until <= now)
            expired.push_back(idle.connection);
    }
    for (QSslSocket* old : expired)
        drop(old);
    std::chrono::milliseconds kept = idleLimit;
    if (keepAlive)
        kept = std::max(std::chrono::milliseconds(0),
                        std::chrono::milliseconds(*keepAlive - closeMargin));
    if (kept <= std::chrono::milliseconds(0)) {
        connection->deleteLater();
        return;
    }
    // Whatever the server sends to an idle connection, its close included, ends it.
    QObject::connect(connection, &QSslSocket::readyRead, this,
                     [this, connection] { drop(connection); });
    QObject::connect(connection, &QSslSocket::disconnected, this,
                     [this, connection] { drop(connection); });
    QObject::connect(connection, &QSslSocket::errorOccurred, this,
                     [this, connection] { drop(connection); });
    m_idle.push_back({connection, now + kept});
    if (m_idle.size() > size_t(idleMost))
        drop(m_idle.front().connection);
}

void VudiConnections::drop(QSslSocket* connection)
{
    const auto found = std::find_if(m_idle.begin(), m_idle.end(), [connection](const Idle& idle) {
        return idle.connection == connection;
    });
    if (found == m_idle.end())
        return;
    m_idle.erase(found);
    connection->disconnect(this);
    connection->deleteLater();
}

bool VudiConnections::stillOpen(QSslSocket& connection)
{
    if (!ready(connection) || connection.bytesAvailable() > 0)
        return false;
    // The server's close may have arrived without the event loop having seen it yet.
    char byte = 0;
    const ssize_t peeked =
        ::recv(int(connection.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}
