/*
 * Folds two flags and the busy state of followed runners into one answer, and tells the widgets
 * above the page only when that answer flips. Setters and runner signals all end in announce(),
 * which compares held() with m_shownHeld, the answer last told. A hold is a direct child of its
 * page, so holds() finds it by searching the widget tree, with no separate list to keep.
 */
#include "app/kit/PageHold.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QWidget>
#include <algorithm>

PageHold::PageHold(QWidget* page) : QObject(page), m_page(page)
{}

PageHold::~PageHold()
{
    if (!m_shownHeld)
        return;
    // The page is going: those above it ask again once it is gone, from the event loop, when
    // no part of it is left to hold them.
    for (QWidget* above = m_page->parentWidget(); above; above = above->parentWidget())
        QCoreApplication::postEvent(above, new QEvent(changedEvent()));
}

PageHold& PageHold::of(QWidget* page)
{
    // Direct children only, or the hold of a page nested deeper would be taken for this page's
    // own.
    if (auto* hold = page->findChild<PageHold*>(QString(), Qt::FindDirectChildrenOnly))
        return *hold;
    return *new PageHold(page);
}

bool PageHold::holds(const QWidget* area)
{
    if (!area)
        return false;
    const QList<PageHold*> holds = area->findChildren<PageHold*>();
    return std::any_of(holds.begin(), holds.end(),
                       [](const PageHold* hold) { return hold->held(); });
}

bool PageHold::holdsWindowOf(const QWidget* from)
{
    return from && holds(from->window());
}

QEvent::Type PageHold::changedEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool PageHold::held() const
{
    if (m_busy || m_unsaved)
        return true;
    return std::any_of(m_runners.begin(), m_runners.end(), [](const QPointer<QObject>& runner) {
        return runner && runner->property("busy").toBool();
    });
}

void PageHold::setBusy(bool busy)
{
    update(m_busy, busy);
}

void PageHold::setUnsaved(bool unsaved)
{
    update(m_unsaved, unsaved);
}

void PageHold::follow(QObject* runner)
{
    // The runner's class is unknown here, so its signal is found through the property; connect()
    // then wants a QMetaMethod for the slot too, and runnerChanged() must stay a slot for the
    // lookup by name.
    const QMetaObject* meta = runner->metaObject();
    const int index = meta->indexOfProperty("busy");
    Q_ASSERT(index >= 0 && meta->property(index).hasNotifySignal());
    m_runners.append(runner);
    const QMetaMethod notify = meta->property(index).notifySignal();
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("runnerChanged()"));
    connect(runner, notify, this, slot);
    announce();
}

void PageHold::runnerChanged()
{
    announce();
}

void PageHold::update(bool& flag, bool value)
{
    flag = value;
    announce();
}

void PageHold::announce()
{
    // From an idle page, setBusy(true), setUnsaved(true), setBusy(false), setUnsaved(false) tells
    // twice: at the first call and at the last.
    const bool now = held();
    if (now == m_shownHeld)
        return;
    // Stored before sending, so a receiver that changes the hold again is compared with the new
    // answer.
    m_shownHeld = now;
    // The stack and the sheet above the page redraw what the person may press.
    QEvent changed(changedEvent());
    for (QWidget* above = m_page->parentWidget(); above; above = above->parentWidget())
        QCoreApplication::sendEvent(above, &changed);
}
