#include "host/voda/HostThread.h"

#include "client/async/TaskSlot.h"
#include "client/async/Wakeup.h"
#include "host/link/VudiLink.h"
#include "host/voda/VodaHost.h"

#include <exception>

namespace {

struct ShutdownOutcome
{
    Wakeup done;
    bool clean = false;
};

QCoro::Task<void> shutdownOnHost(VodaHost* host, std::chrono::milliseconds timeout,
                                 HostThread* owner, std::shared_ptr<ShutdownOutcome> outcome)
{
    const bool clean = co_await host->shutdown(timeout);
    QMetaObject::invokeMethod(
        owner,
        [outcome, clean] {
            outcome->clean = clean;
            outcome->done.fire();
        },
        Qt::QueuedConnection);
}

} // namespace

HostThread::HostThread(std::unique_ptr<VudiLink> link, QString version, Session::Factory factory,
                       QObject* parent)
    : QObject(parent), m_anchor(new QObject), m_link(link.release())
{
    m_thread.setObjectName(QStringLiteral("velquarin.host"));
    m_anchor->moveToThread(&m_thread);
    m_link->moveToThread(&m_thread);
    m_thread.start();

    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        m_anchor,
        [&] {
            try {
                m_host = new VodaHost(*m_link, std::move(version), std::move(factory));
                m_host->onChange = [this](const VodaHostStatus& status) {
                    QMetaObject::invokeMethod(
                        this, [this, status] { Q_EMIT changed(status); }, Qt::QueuedConnection);
                };
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) {
        QMetaObject::invokeMethod(
            m_anchor, [this] { delete m_link; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_anchor;
        std::rethrow_exception(failure);
    }
}

HostThread::~HostThread()
{
    QMetaObject::invokeMethod(
        m_anchor,
        [this] {
            delete m_host;
            delete m_link;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_anchor;
}

VodaHostStatus HostThread::status() const
{
    VodaHostStatus status;
    run([&status](VodaHost& host) { status = host.snapshot(); });
    return status;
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
    auto outcome = std::make_shared<ShutdownOutcome>();
    post([this, timeout, outcome](VodaHost& host) {
        runDetached(shutdownOnHost(&host, timeout, this, outcome), QString());
    });
    co_await outcome->done.wait();
    co_return bool(outcome->clean);
}

void HostThread::run(const std::function<void(VodaHost&)>& work) const
{
    VodaHost* host = m_host;
    QMetaObject::invokeMethod(
        m_anchor, [host, &work] { work(*host); }, Qt::BlockingQueuedConnection);
}

void HostThread::post(std::function<void(VodaHost&)> work)
{
    VodaHost* host = m_host;
    QMetaObject::invokeMethod(
        m_anchor, [host, work = std::move(work)] { work(*host); }, Qt::QueuedConnection);
}
