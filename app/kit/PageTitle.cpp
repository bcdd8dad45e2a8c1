/*
 * Keeps titles in the widgets' own window titles and sends a shared event type up the parent chain
 * when one changes. The event carries no title: a receiver calls shown() to work out the current
 * one from the tree.
 */
#include "app/kit/PageTitle.h"

#include <QCoreApplication>
#include <QWidget>

namespace PageTitle {

void set(QWidget& page, const QString& title)
{
    page.setWindowTitle(title);
    changed(page);
}

void changed(QWidget& area)
{
    QEvent event(changedEvent());
    for (QWidget* above = area.parentWidget(); above; above = above->parentWidget())
        QCoreApplication::sendEvent(above, &event);
}

QString shown(const QWidget& area)
{
    QString title = area.windowTitle();
    int deepest = 0;
    // Depth counts the parent steps up to `area`: a titled page at depth 3 wins over one at depth
    // 1, and of two equally deep the first found stays. The climb stops at a window, so anything
    // inside a nested window never reaches `area` and is passed over.
    for (const QWidget* page : area.findChildren<QWidget*>()) {
        if (page->windowTitle().isEmpty() || !page->isVisibleTo(&area))
            continue;
        int depth = 0;
        const QWidget* above = page;
        for (; above && above != &area && !above->isWindow(); above = above->parentWidget())
            ++depth;
        if (above == &area && depth > deepest) {
            deepest = depth;
            title = page->windowTitle();
        }
    }
    return title;
}

QEvent::Type changedEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace PageTitle
