#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>

// What a screen reader would be told: every accessibility event the application raises while an
// object of this type lives, heard here in place of the bridge to the desktop's accessibility
// bus, which would pass them on (not all of them: it drops an alert).
// The bridge is turned on first, as a screen reader turns it on: on an X11 desktop with a D-Bus
// session (tests/support/with-window-manager), whose accessibility bus it starts; elsewhere it
// stays off, and active() says so.
class HeardEvents
{
public:
    struct Event
    {
        QAccessible::Event type;
        QPointer<QObject> object;
        // The text a text event carries: inserted, or updated to.
        QString text;
    };

    HeardEvents();
    ~HeardEvents();
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    // Whether the bridge is on, and events are raised at all.
    bool active() const { return m_active; }
    const QList<Event>& all() const { return m_events; }
    // The events of one type.
    QList<Event> of(QAccessible::Event type) const;
    void clear() { m_events.clear(); }

private:
    static void hear(QAccessibleEvent* event);

    QList<Event> m_events;
    bool m_active = false;
};
