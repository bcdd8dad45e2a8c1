#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

// The StatusNotifierWatcher of a desktop with a tray, of the test's own on its private D-Bus
// session: it owns the name org.kde.StatusNotifierWatcher on a connection apart from the one the
// code under test uses, says a tray host is there and keeps the items that register. It answers
// from the test's thread, so it answers nothing while that thread waits.
class FakeTrayWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit FakeTrayWatcher(QObject* parent = nullptr);
    ~FakeTrayWatcher() override;

    // False when the name could not be taken (no session bus, or another owner).
    bool registered() const { return m_registered; }
    // The bus names of the items that registered, in order.
    const QStringList& items() const { return m_items; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service);
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    QStringList m_items;
};
