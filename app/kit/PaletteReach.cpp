#include "app/kit/PaletteReach.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

PaletteReach::PaletteReach(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool PaletteReach::eventFilter(QObject* watched, QEvent* event)
{
    // Polished once, before it is first shown or measured.
    if (event->type() != QEvent::Polish || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && widget->parentWidget() &&
        !widget->testAttribute(Qt::WA_WindowPropagation)) {
        widget->setAttribute(Qt::WA_WindowPropagation);
        // Worked out again over its owner's palette; a colour set on the window itself stays.
        widget->setPalette(widget->palette());
    }
    return false;
}
