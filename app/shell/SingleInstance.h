#pragma once

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <memory>
#include <qcorotask.h>

class QLocalServer;
class QLocalSocket;

// One running application per user. The first launch takes a lock and listens on a local
// socket that only this user may open; a later launch hands its links and files to it and
// ends, so they arrive in the windows that are already open.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role
    {
        // This process is the running instance; `received` reports later launches.
        running,
        // Another instance took the URLs; this process should end.
        handedOver,
        // Another instance holds the lock but did not take the URLs; see errorString().
        unanswered
    };

    // `path`: the socket's file; its lock sits beside it with the suffix ".lock".
    explicit SingleInstance(QString path = defaultPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // In the user's runtime folder, which only the user can enter.
    static QString defaultPath();

    // Becomes the running instance, or hands `urls` to the one that runs. `patience` bounds
    // the wait for an instance that is still starting or does not answer. When the socket or
    // its lock cannot be made, this process runs anyway and errorString() says why.
    QCoro::Task<Role> claim(QList<QUrl> urls,
                            std::chrono::milliseconds patience = std::chrono::seconds(5));

    const QString& errorString() const { return m_error; }

    // Largest hand-over accepted; a longer one is cut off unread.
    static constexpr qint64 messageLimit = 1 << 20;

Q_SIGNALS:
    // A later launch's URLs, possibly none (a plain relaunch).
    void received(const QList<QUrl>& urls);

private:
    bool listen();
    void accept();
    void read(QLocalSocket* socket);
    QCoro::Task<bool> handOver(QList<QUrl> urls, std::chrono::milliseconds patience);

    QString m_path;
    QLockFile m_lock;
    QLocalServer* m_server = nullptr;
    QString m_error;
};
