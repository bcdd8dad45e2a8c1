#include "platform/SecretStore.h"

#include "client/async/DeleteLater.h"
#include "client/async/Wakeup.h"
#include "platform/SecretStoreError.h"

#include <QThread>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// QtKeychain queues every job of the process in one executor that is not thread-safe, so all
// jobs run on this one thread, whichever thread asked for them.
class KeychainThread
{
public:
    KeychainThread()
    {
        m_thread.setObjectName(QStringLiteral("keychain"));
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }

    ~KeychainThread()
    {
        m_thread.quit();
        m_thread.wait();
    }

    QObject* context() const { return m_context.get(); }

    static KeychainThread& instance()
    {
        static KeychainThread thread;
        return thread;
    }

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

enum class Kind
{
    Read,
    Write,
    Remove
};

// One job's request and outcome. The outcome is filled on the keychain thread before the asking
// thread is woken through `caller`, an object that lives on the asking thread.
struct Exchange
{
    Kind kind;
    QString service;
    QString account;
    QByteArray secret;

    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray found;

    std::shared_ptr<Wakeup> wake = std::make_shared<Wakeup>();
    LaterPtr<QObject> caller{new QObject};
};

QKeychain::Job* makeJob(const Exchange& exchange)
{
    switch (exchange.kind) {
    case Kind::Read:
        return new QKeychain::ReadPasswordJob(exchange.service);
    case Kind::Write: {
        auto* job = new QKeychain::WritePasswordJob(exchange.service);
        job->setBinaryData(exchange.secret);
        return job;
    }
    case Kind::Remove:
        return new QKeychain::DeletePasswordJob(exchange.service);
    }
    Q_UNREACHABLE();
}

// Runs on the keychain thread.
void start(const std::shared_ptr<Exchange>& exchange)
{
    QKeychain::Job* job = makeJob(*exchange);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(exchange->account);
    QObject::connect(job, &QKeychain::Job::finished, job, [exchange](QKeychain::Job* done) {
        exchange->error = done->error();
        exchange->errorString = done->errorString();
        if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            exchange->found = read->binaryData();
        QMetaObject::invokeMethod(
            exchange->caller.get(), [wake = exchange->wake] { wake->fire(); },
            Qt::QueuedConnection);
    });
    job->start();
}

QCoro::Task<std::shared_ptr<Exchange>> run(std::shared_ptr<Exchange> exchange)
{
    QMetaObject::invokeMethod(
        KeychainThread::instance().context(), [exchange] { start(exchange); },
        Qt::QueuedConnection);
    co_await exchange->wake->wait();
    co_return exchange;
}

std::shared_ptr<Exchange> exchange(Kind kind, QString service, QString account,
                                   QByteArray secret = {})
{
    auto result = std::make_shared<Exchange>();
    result->kind = kind;
    result->service = std::move(service);
    result->account = std::move(account);
    result->secret = std::move(secret);
    return result;
}

SecretStoreError failure(const Exchange& done)
{
    return SecretStoreError(int(done.error), done.errorString);
}

class SystemSecretStore final : public SecretStore
{
public:
    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override
    {
        const auto done =
            co_await run(exchange(Kind::Read, std::move(service), std::move(account)));
        if (done->error == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (done->error != QKeychain::NoError)
            throw failure(*done);
        co_return std::optional<QByteArray>(done->found);
    }

    QCoro::Task<void> write(QString service, QString account, QByteArray secret) override
    {
        const auto done = co_await run(
            exchange(Kind::Write, std::move(service), std::move(account), std::move(secret)));
        if (done->error != QKeychain::NoError)
            throw failure(*done);
    }

    QCoro::Task<void> remove(QString service, QString account) override
    {
        const auto done =
            co_await run(exchange(Kind::Remove, std::move(service), std::move(account)));
        if (done->error != QKeychain::NoError && done->error != QKeychain::EntryNotFound)
            throw failure(*done);
    }
};

} // namespace

SecretStore& SecretStore::system()
{
    static SystemSecretStore store;
    return store;
}
