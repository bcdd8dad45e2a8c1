#include "host/voda/HostThread.h"

#include "client/async/Cancellation.h"
#include "client/async/TaskSlot.h"
#include "client/async/Wakeup.h"
#include "host/HostError.h"
#include "host/link/VudiLink.h"
#include "host/voda/ShutdownAnswer.h"
#include "host/voda/VodaHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <exception>
#include <optional>

namespace {

QString timeOutName()
{
    return QStringLiteral("host thread shutdown time-out");
}

QString shutdownName()
{
    return QStringLiteral("host shutdown");
}

QString taskName()
{
    return QStringLiteral("work on the host's thread");
}

} // namespace

// That a step ran on the host's thread, and what it threw. Read on the application's side only.
struct HostThread::Reply
{
    Wakeup arrived;
    std::exception_ptr error;

    // Called on the host's thread once the step has run; `error` is none after a success.
    static void post(HostThread* owner, std::shared_ptr<Reply> reply, std::exception_ptr error)
    {
        QMetaObject::invokeMethod(
            owner,
            [reply = std::move(reply), error] {
                reply->error = error;
                reply->arrived.fire();
            },
            Qt::QueuedConnection);
    }
};

// A shutdown's one answer, on the application's side: the first of the time-out here and the end
// of the host's thread, which carries the host's own answer.
struct HostThread::ThreadShutdown : ShutdownAnswer
{
    // What the host answered, just before its thread ended.
    std::optional<bool> host;
};

// What lives on the host's thread: the link and the host built on it.
class HostThread::Side : public QObject
{
public:
    explicit Side(std::unique_ptr<VudiLink> given) : link(std::move(given)) {}

    static std::function<void(Side&)> with(std::function<void(VodaHost&)> work)
    {
        return [work = std::move(work)](Side& side) {
            work(*side.host);
        };
    }

    // Drops the host, then the link it uses, and ends the thread. The application posts nothing
    // here after this step, but a shutdown may still end the thread a second time.
    void end()
    {
        host.reset();
        // What the host handed to deleteLater may still use the link.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        link.reset();
        thread()->quit();
    }

    // Shuts the host down, tells `owner` the answer and then ends the thread.
    QCoro::Task<void> shutdown(std::chrono::milliseconds timeout, HostThread* owner,
                               std::shared_ptr<ThreadShutdown> answer)
    {
        const bool clean = co_await host->shutdown(timeout);
        answered(owner, std::move(answer), clean);
    }

    // Runs the task of `work` and tells `owner` what it threw; `work` lives as long as its task.
    static QCoro::Task<void> perform(std::function<QCoro::Task<void>(VodaHost&)> work,
                                     VodaHost* host, HostThread* owner,
                                     std::shared_ptr<Reply> reply)
    {
        std::exception_ptr error;
        try {
            QCoro::Task<void> task = work(*host);
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        Reply::post(owner, std::move(reply), error);
    }

    std::unique_ptr<VudiLink> link;
    std::unique_ptr<VodaHost> host;

private:
    void answered(HostThread* owner, std::shared_ptr<ThreadShutdown> answer, bool clean)
    {
        QMetaObject::invokeMethod(
            owner, [answer, clean] { answer->host = clean; }, Qt::QueuedConnection);
        // Later, so that the host's teardown has left the stack.
        QMetaObject::invokeMethod(
            this, [this] { end(); }, Qt::QueuedConnection);
    }
};

QCoro::Task<std::unique_ptr<HostThread>> HostThread::create(std::unique_ptr<VudiLink> link,
                                                            QString version,
                                                            Session::Factory factory, Clock& clock)
{
    std::unique_ptr<HostThread> thread(new HostThread(std::move(link), clock));
    const std::shared_ptr<Reply> built = thread->build(std::move(version), std::move(factory));
    co_await built->arrived.wait();
    if (built->error) {
        // Nothing keeps running once the caller hears of the failure.
        co_await thread->m_ended->wait();
        std::rethrow_exception(built->error);
    }
    co_return thread;
}

HostThread::HostThread(std::unique_ptr<VudiLink> link, Clock& clock)
    : m_clock(clock), m_side(new Side(std::move(link)))
{
    m_thread.setObjectName(QStringLiteral("velquarin.host"));
    m_side->moveToThread(&m_thread);
    m_side->link->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, this, [this] {
        // Whoever resumes here may drop this object, so only copies are used from now on.
        const std::shared_ptr<Latch> ended = m_ended;
        const std::shared_ptr<ThreadShutdown> answer = m_shutdown;
        const QList<std::weak_ptr<Reply>> running = std::exchange(m_running, {});
        QPointer<HostThread> self(this);
        ended->open();
        if (answer)
            answer->give(answer->host.value_or(false));
        for (const std::weak_ptr<Reply>& waiting : running) {
            if (const std::shared_ptr<Reply> reply = waiting.lock();
                reply && !reply->arrived.fired()) {
                reply->error = std::make_exception_ptr(HostError::stoppedHosting());
                reply->arrived.fire();
            }
        }
        if (self)
            Q_EMIT self->finished();
    });
    m_thread.start();
}

HostThread::~HostThread()
{
    if (m_shutdown)
        m_shutdown->timer.cancel();
    if (!m_thread.isFinished())
        QMetaObject::invokeMethod(
            m_side, [side = m_side] { side->end(); }, Qt::QueuedConnection);
    m_thread.wait();
    delete m_side;
}

std::shared_ptr<HostThread::Reply> HostThread::build(QString version, Session::Factory factory)
{
    HostThread* owner = this;
    return ask([owner, version = std::move(version), factory = std::move(factory)](Side& side) {
        try {
            side.host = std::make_unique<VodaHost>(*side.link, version, factory);
        } catch (...) {
            side.end();
            throw;
        }
        connect(side.host.get(), &VodaHost::changed, owner, &HostThread::take);
        // Queued ahead of every later change, so the cache never steps back.
        QMetaObject::invokeMethod(
            owner, [owner, first = side.host->snapshot()] { owner->m_status = first; },
            Qt::QueuedConnection);
    });
}

std::shared_ptr<HostThread::Reply> HostThread::ask(std::function<void(Side&)> step)
{
    auto reply = std::make_shared<Reply>();
    HostThread* owner = this;
    QMetaObject::invokeMethod(
        m_side,
        [side = m_side, owner, reply, step = std::move(step)] {
            std::exception_ptr error;
            try {
                step(*side);
            } catch (...) {
                error = std::current_exception();
            }
            Reply::post(owner, reply, error);
        },
        Qt::QueuedConnection);
    return reply;
}

void HostThread::take(const VodaHostStatus& status)
{
    m_status = status;
    Q_EMIT changed(status);
}

void HostThread::start()
{
    post([](VodaHost& host) { host.start(); });
}

void HostThread::stop()
{
    post([](VodaHost& host) { host.stop(); });
}

void HostThread::stopAll()
{
    post([](VodaHost& host) { host.stopAll(); });
}

QCoro::Task<bool> HostThread::shutdown(std::chrono::milliseconds timeout)
{
    if (!m_shutdown)
        beginShutdown(timeout);
    const std::shared_ptr<ThreadShutdown> answer = m_shutdown;
    co_await answer->given.wait();
    co_return bool(answer->clean);
}

void HostThread::beginShutdown(std::chrono::milliseconds timeout)
{
    m_shutdown = std::make_shared<ThreadShutdown>();
    runDetached(ShutdownAnswer::expire(m_clock, timeout, m_shutdown), timeOutName());
    QMetaObject::invokeMethod(
        m_side,
        [side = m_side, owner = this, timeout, answer = m_shutdown] {
            runDetached(side->shutdown(timeout, owner, answer), shutdownName());
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> HostThread::run(std::function<void(VodaHost&)> work)
{
    if (m_shutdown)
        throw HostError::stoppedHosting();
    const std::shared_ptr<Reply> reply = ask(Side::with(std::move(work)));
    co_await reply->arrived.wait();
    if (reply->error)
        std::rethrow_exception(reply->error);
}

QCoro::Task<void> HostThread::runTask(std::function<QCoro::Task<void>(VodaHost&)> work)
{
    if (m_shutdown)
        throw HostError::stoppedHosting();
    auto reply = std::make_shared<Reply>();
    m_running.removeIf([](const std::weak_ptr<Reply>& waiting) {
        const std::shared_ptr<Reply> held = waiting.lock();
        return !held || held->arrived.fired();
    });
    m_running.append(reply);
    QMetaObject::invokeMethod(
        m_side,
        [side = m_side, owner = this, reply, work = std::move(work)] {
            runDetached(Side::perform(work, side->host.get(), owner, reply), taskName());
        },
        Qt::QueuedConnection);
    co_await reply->arrived.wait();
    if (reply->error)
        std::rethrow_exception(reply->error);
}

void HostThread::post(std::function<void(VodaHost&)> work)
{
    if (m_shutdown)
        return;
    QMetaObject::invokeMethod(
        m_side, [side = m_side, work = Side::with(std::move(work))] { work(*side); },
        Qt::QueuedConnection);
}
