/*
 * Turns a D-Bus signal into something a coroutine can await. The slot counts each arrival and
 * fires the stored wakeup; both waits compare the count with what the caller saw before, and
 * return at once if it has already moved on.
 */
#include "platform/DBusSignal.h"

#include "client/async/DeleteLater.h"
#include "client/async/Wakeup.h"

#include <QDBusConnection>
#include <QTimer>

DBusSignal::DBusSignal(QString service, QString path, QString interfaceName, QString name,
                       QObject* parent)
    : QObject(parent), m_service(std::move(service)), m_path(std::move(path)),
      m_interface(std::move(interfaceName)), m_name(std::move(name))
{
    // Qt matches the signal on the service's current owner, whoever takes the name later.
    QDBusConnection::sessionBus().connect(m_service, m_path, m_interface, m_name, this,
                                          SLOT(arrived(QDBusMessage)));
}

DBusSignal::~DBusSignal()
{
    QDBusConnection::sessionBus().disconnect(m_service, m_path, m_interface, m_name, this,
                                             SLOT(arrived(QDBusMessage)));
}

QCoro::Task<void> DBusSignal::arrival(quint64 seen, Cancellation cancellation)
{
    cancellation.check();
    if (m_arrivals > seen)
        co_return;
    auto wake = std::make_shared<Wakeup>();
    m_waiter = wake;
    // Cancelling fires the same wakeup as a signal, so the check after the wait tells the two
    // apart.
    const CancelHook hook = cancellation.onCancel([wake] { wake->fire(); });
    co_await wake->wait();
    cancellation.check();
}

QCoro::Task<bool> DBusSignal::arrival(quint64 seen, std::chrono::milliseconds limit)
{
    if (m_arrivals > seen)
        co_return true;
    auto wake = std::make_shared<Wakeup>();
    m_waiter = wake;
    LaterPtr<QTimer> timer(new QTimer);
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [wake] { wake->fire(); });
    timer->start(limit);
    co_await wake->wait();
    // Judged by the count, not by what woke it: a signal arriving just as the timer fires still
    // gives true.
    co_return m_arrivals > seen;
}

void DBusSignal::arrived(const QDBusMessage& message)
{
    ++m_arrivals;
    m_latest = message;
    // Cleared before firing, because the waiter may resume inside fire() and store a new wakeup
    // that must not be lost.
    if (const std::shared_ptr<Wakeup> waiter = std::exchange(m_waiter, {}))
        waiter->fire();
}
