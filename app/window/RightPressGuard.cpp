/*
 * Swallows presses, releases and double-clicks of the right button before the watched object gets
 * them; other events pass on.
 */
#include "app/window/RightPressGuard.h"

#include <QMouseEvent>

bool RightPressGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    default:
        return QObject::eventFilter(watched, event);
    }
}
