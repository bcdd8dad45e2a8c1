#pragma once

#include <QEvent>
#include <QObject>
#include <QSet>

// The objects it watches that have received an event of one type (a paint, a resize).
class EventsSeen : public QObject
{
public:
    explicit EventsSeen(QEvent::Type type) : m_type(type) {}

    QSet<QObject*> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == m_type)
            seen.insert(watched);
        return false;
    }

private:
    QEvent::Type m_type;
};
