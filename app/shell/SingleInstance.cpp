#include "app/shell/SingleInstance.h"

#include "client/stores/ShareBox.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSaveFile>
#include <QStandardPaths>
#include <qcorolocalsocket.h>
#include <qcorotimer.h>
#include <unistd.h>

namespace {

// Tells a hand-over from whatever else might connect.
constexpr quint32 handOverTag = 0x56564431;
constexpr char accepted = 'A';
// How long a launch waits before it looks again for an instance that is still starting.
constexpr std::chrono::milliseconds retryPause(50);
// The note holds one path; anything longer is not ours.
constexpr qint64 noteLimit = 4096;

QByteArray encoded(const QList<QUrl>& urls, const QString& activationToken)
{
    QStringList texts;
    for (const QUrl& url : urls)
        texts.append(url.toString(QUrl::FullyEncoded));
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    // The token follows the URLs, where an instance of an earlier version stops reading.
    out << handOverTag << texts << activationToken;

    QByteArray message;
    QDataStream framed(&message, QIODevice::WriteOnly);
    framed << quint32(payload.size());
    return message + payload;
}

struct HandOver
{
    QList<QUrl> urls;
    QString activationToken;
};

std::optional<HandOver> decoded(const QByteArray& payload)
{
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 tag = 0;
    QStringList texts;
    in >> tag >> texts;
    if (in.status() != QDataStream::Ok || tag != handOverTag)
        return std::nullopt;
    HandOver handOver;
    // A launch of an earlier version sends no token.
    if (!in.atEnd()) {
        in >> handOver.activationToken;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
    }
    for (const QString& text : texts) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid())
            handOver.urls.append(url);
    }
    return handOver;
}

QString noAnswer()
{
    return QStringLiteral("Velquarin Voda is already running but did not answer.");
}

QString noLock()
{
    return QStringLiteral("The lock of the running instance cannot be taken.");
}

std::chrono::milliseconds left(std::chrono::steady_clock::time_point deadline)
{
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()),
                    std::chrono::milliseconds(0));
}

} // namespace

SingleInstance::SingleInstance(QString folder, QString runtime, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_runtime(std::move(runtime)),
      m_lock(m_folder + QStringLiteral("/instance.lock"))
{
    // A lock is stale only when its process is gone, however old it is.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1Char('/') + ShareBox::applicationId();
}

QString SingleInstance::runtimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString SingleInstance::socketPath() const
{
    // Named after the data folder, so that copies with data folders of their own, sharing the
    // runtime folder, each keep their own socket.
    const QByteArray folder =
        QCryptographicHash::hash(QDir(m_folder).absolutePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return m_runtime + QStringLiteral("/com.velquarin.voda-") + QString::number(getuid()) +
           QLatin1Char('-') + QString::fromLatin1(folder) + QStringLiteral(".socket");
}

QString SingleInstance::notePath() const
{
    return m_folder + QStringLiteral("/instance.address");
}

QCoro::Task<SingleInstance::Role> SingleInstance::claim(QList<QUrl> urls, QString activationToken,
                                                        std::chrono::milliseconds patience)
{
    if (m_server)
        co_return Role::running;
    QDir().mkpath(m_folder);
    const QByteArray message = encoded(urls, activationToken);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (m_lock.tryLock(0)) {
            listen();
            co_return Role::running;
        }
        // A lock that cannot even be written must not keep the application from starting; it
        // then runs on its own, without receiving later launches.
        if (m_lock.error() != QLockFile::LockFailedError) {
            m_error = noLock();
            co_return Role::running;
        }
        if (co_await handOver(message, left(deadline)))
            co_return Role::handedOver;
        if (left(deadline) == std::chrono::milliseconds(0))
            break;
        // The instance holding the lock may be starting at this same moment and not listen
        // yet, or be ending and about to leave the lock to this launch.
        co_await QCoro::sleepFor(std::min(retryPause, left(deadline)));
    }
    m_error = noAnswer();
    co_return Role::unanswered;
}

void SingleInstance::listen()
{
    // The lock is ours, so a socket file left here belongs to an instance that has ended.
    const QString path = socketPath();
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        m_error = server->errorString();
        delete server;
        return;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    m_server = server;
    // Later launches find the socket through the data folder, whichever runtime folder they
    // were given.
    QSaveFile note(notePath());
    if (!note.open(QIODevice::WriteOnly) || note.write(path.toUtf8()) < 0 || !note.commit())
        m_error = note.errorString();
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    quint32 size = 0;
    QDataStream(socket->peek(sizeof(quint32))) >> size;
    if (size > messageLimit) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32)) + size)
        return;
    socket->skip(sizeof(quint32));
    const std::optional<HandOver> handOver = decoded(socket->read(size));
    if (!handOver) {
        socket->abort();
        return;
    }
    socket->write(&accepted, 1);
    socket->disconnectFromServer();
    Q_EMIT received(handOver->urls, handOver->activationToken);
}

QCoro::Task<bool> SingleInstance::handOver(const QByteArray& message,
                                           std::chrono::milliseconds patience)
{
    QFile note(notePath());
    if (!note.open(QIODevice::ReadOnly))
        co_return false;
    const QString path = QString::fromUtf8(note.read(noteLimit));
    if (path.isEmpty())
        co_return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    // A local connection is made or refused at once; only a full backlog leaves it pending.
    if (socket.state() == QLocalSocket::ConnectingState)
        co_await qCoro(socket).waitForConnected(patience);
    if (socket.state() != QLocalSocket::ConnectedState)
        co_return false;
    socket.write(message);
    while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState) {
        if (!co_await qCoro(socket).waitForReadyRead(patience))
            break;
    }
    co_return socket.read(1) == QByteArray(1, accepted);
}
