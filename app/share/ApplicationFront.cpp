#include "app/share/ApplicationFront.h"

#include <QApplication>
#include <QWidget>

ApplicationFront::ApplicationFront(Focus focus) : m_focus(std::move(focus))
{
    if (!m_focus)
        m_focus = [] {
            return static_cast<const QWidget*>(QApplication::activeWindow());
        };
}

bool ApplicationFront::operator()() const
{
    const QWidget* focused = m_focus();
    // A window keeps the focus it had while it is hidden or minimised on some desktops.
    return focused && focused->isVisible() && !focused->window()->isMinimized();
}
