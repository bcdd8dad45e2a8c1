/*
 * Reads, writes and removes secrets through QtKeychain on one dedicated thread, after finding out
 * from the Secret Service whether a locked keyring is in the way. Each request fills an Exchange,
 * queues it and suspends; the keychain thread serves the queue in order, writes the outcome into
 * that same Exchange and wakes the asking thread. No lock guards the Exchange: the asking side
 * leaves it alone between queueing and waking. The ticket counters are likewise touched on the
 * keychain thread only.
 */
#include "platform/SystemSecretStore.h"

#include "client/async/DeleteLater.h"
#include "client/async/SerialChain.h"
#include "client/async/TaskSlot.h"
#include "client/async/Wakeup.h"
#include "platform/SecretService.h"
#include "platform/SecretStoreError.h"

#include <QThread>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

enum class Kind
{
    Read,
    Write,
    Remove
};

// One request and its outcome. The outcome is filled on the keychain thread before the asking
// thread is woken through `caller`, an object that lives on the asking thread.
struct Exchange
{
    Kind kind;
    QString service;
    QString account;
    QByteArray secret;
    QString label;
    // Only read() passes on a choice of its caller; write() and remove() keep this default and so
    // may prompt.
    SecretStore::Unlock unlock = SecretStore::Unlock::ask;
    std::chrono::milliseconds promptLimit{0};
    // Its place in the queue.
    quint64 ticket = 0;

    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray found;

    std::shared_ptr<Wakeup> wake = std::make_shared<Wakeup>();
    // Made together with the Exchange, so it belongs to the thread that asks. The last reference
    // to the Exchange may be dropped on either thread.
    LaterPtr<QObject> caller{new QObject};
};

// QtKeychain queues every job of the process in one executor that is not thread-safe, so all
// requests run on this one thread, whichever thread asked for them, one after another.
class KeychainThread
{
public:
    KeychainThread()
    {
        // The context object moves before the thread starts, so whatever is queued to it runs in
        // that thread's event loop; calls posted earlier wait until the loop runs.
        m_thread.setObjectName(QStringLiteral("keychain"));
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }

    ~KeychainThread()
    {
        // The thread must have ended before the members go: destroying a QThread that still runs
        // is fatal.
        m_thread.quit();
        m_thread.wait();
    }

    static KeychainThread& instance()
    {
        static KeychainThread thread;
        return thread;
    }

    // Queues the request from any thread.
    void queue(std::shared_ptr<Exchange> exchange)
    {
        QMetaObject::invokeMethod(
            m_context.get(),
            [this, exchange] {
                // Tickets start at 1, so the initial m_declinedUpTo of 0 covers no request.
                exchange->ticket = ++m_queued;
                // serve() takes the pointer by value, so its coroutine frame keeps the Exchange
                // alive across every suspension.
                runDetached(m_chain.run([this, exchange] { return serve(exchange); }),
                            QStringLiteral("A keyring request"));
            },
            Qt::QueuedConnection);
    }

private:
    QCoro::Task<void> serve(std::shared_ptr<Exchange> exchange);
    // Whether the item, as `found`, can be reached: unlocked, or unlocked now by the person.
    QCoro::Task<bool> open(const Exchange& exchange, const SecretService::Found& found);

    QThread m_thread;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    SerialChain m_chain{QStringLiteral("The keyring's requests")};
    quint64 m_queued = 0;
    // Requests queued up to this ticket waited while the person declined to unlock; they are
    // not asked again.
    quint64 m_declinedUpTo = 0;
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

QCoro::Task<void> runJob(Exchange& exchange)
{
    QKeychain::Job* job = makeJob(exchange);
    job->setAutoDelete(true);
    // Without a usable keyring the job has to fail rather than let QtKeychain store the secret in
    // plain text.
    job->setInsecureFallback(false);
    job->setKey(exchange.account);
    auto done = std::make_shared<Wakeup>();
    // Connected before start(), so the end cannot be missed. The outcome is copied here because
    // the job deletes itself once finished; `job` must not be used after the wait. The captured
    // reference holds because serve() owns the Exchange while it awaits this.
    QObject::connect(job, &QKeychain::Job::finished, job, [&exchange, done](QKeychain::Job* ended) {
        exchange.error = ended->error();
        exchange.errorString = ended->errorString();
        if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(ended))
            exchange.found = read->binaryData();
        done->fire();
    });
    job->start();
    co_await done->wait();
}

QCoro::Task<bool> KeychainThread::open(const Exchange& exchange, const SecretService::Found& found)
{
    QList<QDBusObjectPath> locked;
    if (found.lock == SecretService::Lock::locked) {
        // A missing item matters only to a write, which would create it in the default keyring, so
        // that one is unlocked instead. A read or removal of a missing item goes on and gets
        // QtKeychain's own answer.
        locked = found.items;
    } else if (found.lock == SecretService::Lock::missing && exchange.kind == Kind::Write) {
        if (const std::optional<QDBusObjectPath> keyring = co_await SecretService::lockedDefault())
            locked = {*keyring};
    }
    if (locked.isEmpty())
        co_return true;
    if (exchange.unlock == SecretStore::Unlock::never || exchange.ticket <= m_declinedUpTo)
        co_return false;
    if (co_await SecretService::unlock(locked, exchange.promptLimit))
        co_return true;
    // Takes the newest ticket, not this request's own, since more may have queued during the
    // prompt. If request 1 is declined while 2 and 3 wait, this becomes 3: both fail without a
    // prompt, and request 4 may ask again.
    m_declinedUpTo = m_queued;
    co_return false;
}

// QtKeychain names an item after its service at every write. The name it should have instead:
// the one it had (one of `items`), when the person gave it one, else the one asked for.
QCoro::Task<QString> nameToKeep(const Exchange& exchange, QList<QDBusObjectPath> items)
{
    // A label equal to the service counts as QtKeychain's own naming and is passed over. Any other
    // label wins, including one set by an earlier write, so a later write with a different label
    // does not rename the item.
    for (const QDBusObjectPath& item : items) {
        const std::optional<QString> label = co_await SecretService::label(item);
        if (label && *label != exchange.service)
            co_return *label;
    }
    co_return exchange.label;
}

QCoro::Task<void> KeychainThread::serve(std::shared_ptr<Exchange> exchange)
{
    const SecretService::Found found =
        co_await SecretService::find(exchange->service, exchange->account);
    if (co_await open(*exchange, found)) {
        QString name;
        // Has to come before the job, because the write itself overwrites the label.
        if (exchange->kind == Kind::Write)
            name = co_await nameToKeep(*exchange, found.items);
        co_await runJob(*exchange);
        if (exchange->error == QKeychain::NoError && !name.isEmpty()) {
            // Looked up again because an item created by this write had no path before it.
            const SecretService::Found written =
                co_await SecretService::find(exchange->service, exchange->account);
            for (const QDBusObjectPath& item : written.items)
                co_await SecretService::name(item, exchange->service, name);
        }
    } else {
        // Reported as an error so that read() throws for a locked keyring instead of claiming that
        // nothing is stored.
        exchange->error = QKeychain::AccessDenied;
        exchange->errorString = QStringLiteral("The keyring is locked.");
    }
    // Comes last, when the outcome is complete. The call is posted to the asking thread, which
    // needs a running event loop to resume.
    QMetaObject::invokeMethod(
        exchange->caller.get(), [wake = exchange->wake] { wake->fire(); }, Qt::QueuedConnection);
}

QCoro::Task<std::shared_ptr<Exchange>> run(std::shared_ptr<Exchange> exchange)
{
    KeychainThread::instance().queue(exchange);
    co_await exchange->wake->wait();
    co_return exchange;
}

SecretStoreError failure(const Exchange& done)
{
    return SecretStoreError(int(done.error), done.errorString);
}

} // namespace

SystemSecretStore::SystemSecretStore(std::chrono::milliseconds limit) : m_promptLimit(limit)
{}

QCoro::Task<std::optional<QByteArray>> SystemSecretStore::read(QString service, QString account,
                                                               Unlock unlock)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->kind = Kind::Read;
    exchange->service = std::move(service);
    exchange->account = std::move(account);
    exchange->unlock = unlock;
    exchange->promptLimit = m_promptLimit;
    const auto done = co_await run(std::move(exchange));
    if (done->error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (done->error != QKeychain::NoError)
        throw failure(*done);
    // A stored empty secret comes back as an empty array, distinct from the nullopt of a missing
    // item.
    co_return std::optional<QByteArray>(done->found);
}

QCoro::Task<void> SystemSecretStore::write(QString service, QString account, QByteArray secret,
                                           QString label)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->kind = Kind::Write;
    exchange->service = std::move(service);
    exchange->account = std::move(account);
    exchange->secret = std::move(secret);
    exchange->label = std::move(label);
    exchange->promptLimit = m_promptLimit;
    const auto done = co_await run(std::move(exchange));
    if (done->error != QKeychain::NoError)
        throw failure(*done);
}

QCoro::Task<void> SystemSecretStore::remove(QString service, QString account)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->kind = Kind::Remove;
    exchange->service = std::move(service);
    exchange->account = std::move(account);
    exchange->promptLimit = m_promptLimit;
    const auto done = co_await run(std::move(exchange));
    // Removing what is not there counts as done.
    if (done->error != QKeychain::NoError && done->error != QKeychain::EntryNotFound)
        throw failure(*done);
}

QCoro::Task<void> SystemSecretStore::unlocked(QString service, QString account,
                                              Cancellation cancellation)
{
    // Bypasses the keychain thread, so a long wait here does not hold up queued requests.
    co_await SecretService::unlocked(std::move(service), std::move(account),
                                     std::move(cancellation));
}

SecretStore& SecretStore::system()
{
    static SystemSecretStore store;
    return store;
}
