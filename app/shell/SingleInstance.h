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

// One running application per data folder. The first launch takes a lock in the data folder,
// listens on a local socket that only this user may open and notes the socket's place beside
// the lock; a later launch that shares the folder, whatever its runtime folder, hands its links
// and files to it and ends, so they arrive in the windows that are already open and no two
// copies write the same saved state.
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

    // `folder`: the data folder, which holds the lock ("instance.lock") and the note of the
    // socket's place. `runtime`: the folder, which only the user can enter, the socket is made in.
    explicit SingleInstance(QString folder = dataFolder(), QString runtime = runtimeFolder(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // The application's folder in the user's data home.
    static QString dataFolder();
    // The user's runtime folder.
    static QString runtimeFolder();

    // Becomes the running instance, or hands `urls` and the launch's activation token to the
    // one that runs. `patience` bounds the wait for an instance that is still starting or does
    // not answer; should it end meanwhile, this process takes its place. When the socket or its
    // lock cannot be made, this process runs anyway and errorString() says why.
    QCoro::Task<Role> claim(QList<QUrl> urls, QString activationToken = {},
                            std::chrono::milliseconds patience = std::chrono::seconds(5));

    const QString& errorString() const { return m_error; }

    // Largest hand-over accepted; a longer one is cut off unread.
    static constexpr qint64 messageLimit = 1 << 20;

Q_SIGNALS:
    // A later launch's URLs, possibly none (a plain relaunch), and the desktop's leave to take
    // the focus that came with it, if any.
    void received(const QList<QUrl>& urls, const QString& activationToken);

private:
    QString socketPath() const;
    QString notePath() const;
    void listen();
    void accept();
    void read(QLocalSocket* socket);
    QCoro::Task<bool> handOver(const QByteArray& message, std::chrono::milliseconds patience);

    QString m_folder;
    QString m_runtime;
    QLockFile m_lock;
    QLocalServer* m_server = nullptr;
    QString m_error;
};
