#include "app/kit/RowsInSightAccessible.h"

#include "app/kit/RowsInSight.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>

namespace {

// A row of the list that is not made: where it would stand, and nothing more.
class RowStandIn : public QAccessibleInterface
{
public:
    RowStandIn(RowsInSight* list, int index) : m_list(list), m_index(index) {}

    // False once the list is destroyed, which clears the QPointer, or once it has shrunk to
    // m_index rows or fewer.
    bool isValid() const override { return m_list && m_index < m_list->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_list.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect at = m_list->rowRect(m_index);
        // rowRect() answers in the column's coordinates, accessibility wants the screen's; only
        // the corner needs mapping.
        return {m_list->mapToGlobal(at.topLeft()), at.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true;
        state.offscreen = true;
        return state;
    }

private:
    QPointer<RowsInSight> m_list;
    int m_index;
};

} // namespace

RowsInSightAccessible::RowsInSightAccessible(RowsInSight* list)
    : QAccessibleWidget(list, QAccessible::List),
      m_forgetting(QObject::connect(list, &RowsInSight::rowsReplaced, list,
                                    [this](int from) { forget(from); }))
{}

RowsInSightAccessible::~RowsInSightAccessible()
{
    // The lambda captures `this`, so a later setRows() on a surviving list would otherwise call
    // into a destroyed interface.
    QObject::disconnect(m_forgetting);
    forget(0);
}

RowsInSight* RowsInSightAccessible::list() const
{
    return static_cast<RowsInSight*>(widget());
}

void RowsInSightAccessible::forget(int from)
{
    for (auto it = m_standIns.begin(); it != m_standIns.end();) {
        if (it.key() < from) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_standIns.erase(it);
    }
}

QAccessible::State RowsInSightAccessible::state() const
{
    // It takes the focus only to hand it to a row: a listener meets the rows, not the list.
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = false;
    state.focused = false;
    return state;
}

int RowsInSightAccessible::childCount() const
{
    return list()->count();
}

QAccessibleInterface* RowsInSightAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (QWidget* row = list()->made(index))
        return QAccessible::queryAccessibleInterface(row);
    const auto found = m_standIns.constFind(index);
    if (found != m_standIns.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* standIn = new RowStandIn(list(), index);
    // Qt's cache owns the interface from here on; the id kept is what finds and deletes it later.
    m_standIns.insert(index, QAccessible::registerAccessibleInterface(standIn));
    return standIn;
}

int RowsInSightAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    if (auto* row = qobject_cast<QWidget*>(child->object()))
        return list()->indexOf(*row);
    for (auto it = m_standIns.constBegin(); it != m_standIns.constEnd(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    return -1;
}

QAccessibleInterface* RowsInSightAccessible::focusChild() const
{
    // Climbs from the focused widget to the direct child of the list, so a control deep inside a
    // row reports the row. Focus on the list itself, or outside it, gives null.
    for (QWidget* focused = QApplication::focusWidget(); focused;
         focused = focused->parentWidget()) {
        if (focused->parentWidget() == list()) {
            const int index = list()->indexOf(*focused);
            return index < 0 ? nullptr : child(index);
        }
    }
    return nullptr;
}
