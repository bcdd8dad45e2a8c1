/*
 * Records accessibility events as the application raises them. The constructor wakes the bridge
 * and then installs hear() as Qt's update handler, which adds each event to the object's list. The
 * handler is a plain function and finds its object through one file-wide pointer, so only one such
 * object may live at a time.
 */
#include "tests/support/HeardEvents.h"

#include "tests/support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

HeardEvents* listening = nullptr;

} // namespace

HeardEvents::HeardEvents()
{
    // Whatever the screen reader says; the bridge reads this once the bus is there.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QAccessible::isActive();
    // The session starts the accessibility bus on the first question to it.
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    m_active = waitUntil([] { return QAccessible::isActive(); }, 20'000);
    listening = this;
    QAccessible::installUpdateHandler(&HeardEvents::hear);
}

HeardEvents::~HeardEvents()
{
    // The handler goes first, so no event arrives for an object that is going away.
    QAccessible::installUpdateHandler(nullptr);
    listening = nullptr;
}

QList<HeardEvents::Event> HeardEvents::of(QAccessible::Event type) const
{
    QList<Event> found;
    for (const Event& event : m_events)
        if (event.type == type)
            found.append(event);
    return found;
}

void HeardEvents::hear(QAccessibleEvent* event)
{
    if (!listening)
        return;
    QString text;
    if (event->type() == QAccessible::TextInserted)
        text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
    else if (event->type() == QAccessible::TextUpdated)
        text = static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
    // The words are copied here, and the QPointer turns null if the object is deleted before a
    // test looks at it.
    listening->m_events.append({event->type(), event->object(), text});
}
