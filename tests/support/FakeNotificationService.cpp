/*
 * Registers an object on a bus connection of its own and answers notification calls from lists
 * held in memory. Notify adds to or replaces within the on-screen list and also logs the call,
 * while CloseNotification and click take an entry off that list and report it by signal. Signals
 * leave through the same connection that holds the service name.
 */
#include "tests/support/FakeNotificationService.h"

#include <QDBusMessage>

namespace {

const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString name = QStringLiteral("org.freedesktop.Notifications");

} // namespace

FakeNotificationService::FakeNotificationService(QObject* parent)
    : QObject(parent), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                           QStringLiteral("fake-notifications")))
{
    // The steps stop at the first failure. The object is registered before the name, so a caller
    // that sees the name finds the object already there.
    m_registered = m_bus.isConnected() &&
                   m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
                   m_bus.registerService(name);
}

FakeNotificationService::~FakeNotificationService()
{
    m_bus.unregisterService(name);
    m_bus.unregisterObject(path);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
}

uint FakeNotificationService::Notify(const QString& appName, uint replacesId, const QString&,
                                     const QString& summary, const QString& body,
                                     const QStringList& actions, const QVariantMap& hints, int)
{
    // Numbers start at 1, which leaves 0 to mean "replaces nothing". A replacement keeps its
    // number and its place in the list: with 1 and 2 shown, replacing 1 returns 1 and the next new
    // one gets 3. A replacesId no longer shown is treated as new.
    uint number = m_next;
    for (Shown& shown : m_shown) {
        if (replacesId != 0 && shown.number == replacesId) {
            shown = Shown{replacesId, appName, summary, body, actions, hints};
            m_received.append(shown);
            return replacesId;
        }
    }
    ++m_next;
    m_shown.append(Shown{number, appName, summary, body, actions, hints});
    m_received.append(m_shown.last());
    return number;
}

void FakeNotificationService::CloseNotification(uint id)
{
    // The id is recorded even when nothing with that number is shown, but the signal goes out only
    // for an entry that was removed.
    m_closed.append(id);
    for (qsizetype at = 0; at < m_shown.size(); ++at) {
        if (m_shown[at].number == id) {
            m_shown.removeAt(at);
            // Reason 3: closed by a call to CloseNotification.
            emitSignal(QStringLiteral("NotificationClosed"), {id, uint(3)});
            return;
        }
    }
}

QStringList FakeNotificationService::GetCapabilities()
{
    return m_capabilities;
}

QString FakeNotificationService::GetServerInformation(QString& vendor, QString& version,
                                                      QString& specVersion)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

void FakeNotificationService::click(uint number, const QString& activationToken)
{
    // The token has to precede ActionInvoked, so that the application already holds it when it
    // reacts to the click.
    if (!activationToken.isEmpty())
        emitSignal(QStringLiteral("ActivationToken"), {number, activationToken});
    emitSignal(QStringLiteral("ActionInvoked"), {number, QStringLiteral("default")});
    for (qsizetype at = 0; at < m_shown.size(); ++at) {
        if (m_shown[at].number == number) {
            m_shown.removeAt(at);
            // Reason 2: dismissed by the user.
            emitSignal(QStringLiteral("NotificationClosed"), {number, uint(2)});
            return;
        }
    }
}

void FakeNotificationService::emitSignal(const QString& signal, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(path, name, signal);
    message.setArguments(arguments);
    m_bus.send(message);
}
