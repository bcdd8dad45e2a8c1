/*
 * Keeps a last-in, first-out list: leave() appends one entry, null when nothing has the focus, and
 * comeBack() takes one off even if it cannot use it, so the calls must pair up.
 */
#include "app/kit/FocusTrail.h"

#include <QApplication>
#include <QWidget>

void FocusTrail::leave()
{
    m_focused.append(QApplication::focusWidget());
}

void FocusTrail::comeBack(const QWidget& within)
{
    if (m_focused.isEmpty())
        return;
    if (const QPointer<QWidget> focused = m_focused.takeLast();
        focused && within.isAncestorOf(focused))
        focused->setFocus(Qt::OtherFocusReason);
}
