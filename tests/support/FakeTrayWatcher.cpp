/*
 * Holds a tray watcher on the session bus for the object's lifetime: the constructor exports it,
 * the slots announce what registers, and the destructor withdraws it.
 */
#include "tests/support/FakeTrayWatcher.h"

namespace {

const QString path = QStringLiteral("/StatusNotifierWatcher");
const QString name = QStringLiteral("org.kde.StatusNotifierWatcher");
// Qt finds bus connections by this name across the process, so two watchers alive at once would
// share one.
const QString connectionName = QStringLiteral("fake-tray-watcher");

} // namespace

FakeTrayWatcher::FakeTrayWatcher(QObject* parent)
    : QObject(parent),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
{
    // The object goes up before the name is taken, so whoever sees the name appear can already
    // call it.
    m_registered = m_bus.isConnected() &&
                   m_bus.registerObject(path, this,
                                        QDBusConnection::ExportScriptableContents |
                                            QDBusConnection::ExportAllProperties) &&
                   m_bus.registerService(name);
}

FakeTrayWatcher::~FakeTrayWatcher()
{
    m_bus.unregisterService(name);
    m_bus.unregisterObject(path);
    QDBusConnection::disconnectFromBus(connectionName);
}

void FakeTrayWatcher::RegisterStatusNotifierItem(const QString& service)
{
    m_items.append(service);
    Q_EMIT StatusNotifierItemRegistered(service);
}

void FakeTrayWatcher::RegisterStatusNotifierHost(const QString&)
{
    Q_EMIT StatusNotifierHostRegistered();
}
