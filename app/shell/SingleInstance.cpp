#include "app/shell/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <qcorolocalsocket.h>
#include <qcorotimer.h>
#include <unistd.h>

namespace {

// Tells a hand-over from whatever else might connect.
constexpr quint32 handOverTag = 0x56564431;
constexpr char accepted = 'A';

QByteArray encoded(const QList<QUrl>& urls)
{
    QStringList texts;
    for (const QUrl& url : urls)
        texts.append(url.toString(QUrl::FullyEncoded));
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << handOverTag << texts;

    QByteArray message;
    QDataStream framed(&message, QIODevice::WriteOnly);
    framed << quint32(payload.size());
    return message + payload;
}

std::optional<QList<QUrl>> decoded(const QByteArray& payload)
{
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 tag = 0;
    QStringList texts;
    in >> tag >> texts;
    if (in.status() != QDataStream::Ok || tag != handOverTag)
        return std::nullopt;
    QList<QUrl> urls;
    for (const QString& text : texts) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid())
            urls.append(url);
    }
    return urls;
}

QString noAnswer()
{
    return QStringLiteral("Velquarin Voda is already running but did not answer.");
}

QString noLock()
{
    return QStringLiteral("The lock of the running instance cannot be taken.");
}

} // namespace

SingleInstance::SingleInstance(QString path, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_lock(m_path + QStringLiteral(".lock"))
{
    // A lock is stale only when its process is gone, however old it is.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/com.velquarin.voda-") + QString::number(getuid()) +
           QStringLiteral(".socket");
}

QCoro::Task<SingleInstance::Role> SingleInstance::claim(QList<QUrl> urls,
                                                        std::chrono::milliseconds patience)
{
    if (m_server)
        co_return Role::running;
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
    const bool delivered = co_await handOver(std::move(urls), patience);
    co_return delivered ? Role::handedOver : Role::unanswered;
}

bool SingleInstance::listen()
{
    // The lock is ours, so a socket file left here belongs to an instance that has ended.
    QLocalServer::removeServer(m_path);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_path)) {
        m_error = server->errorString();
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    m_server = server;
    return true;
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
    const std::optional<QList<QUrl>> urls = decoded(socket->read(size));
    if (!urls) {
        socket->abort();
        return;
    }
    socket->write(&accepted, 1);
    socket->disconnectFromServer();
    Q_EMIT received(*urls);
}

QCoro::Task<bool> SingleInstance::handOver(QList<QUrl> urls, std::chrono::milliseconds patience)
{
    const QByteArray message = encoded(urls);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The running instance may hold its lock a moment before it listens.
    while (std::chrono::steady_clock::now() < deadline) {
        QLocalSocket socket;
        socket.connectToServer(m_path);
        const bool connected = co_await qCoro(socket).waitForConnected(patience);
        if (connected) {
            socket.write(message);
            while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState) {
                if (!co_await qCoro(socket).waitForReadyRead(patience))
                    break;
            }
            if (socket.read(1) == QByteArray(1, accepted))
                co_return true;
            break;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    }
    m_error = noAnswer();
    co_return false;
}
