/*
 * Moves keyboard focus through rows by index instead of by Qt's focus chain, since a row may have
 * no widget yet. The list calls step() for Tab within it and passOn() when it gains focus only to
 * hand it on; m_end catches focus coming back from behind. These meet in enter(), which looks for
 * a row with a stop, and in leave(), which walks the window's chain once the rows run out. The
 * list must call joined() for each row it makes, so that its controls are linked and later
 * additions noticed.
 */
#include "app/kit/RowFocus.h"

#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

// Visibility is judged relative to `within`, so controls count even while the list itself is not
// on screen. A widget with a focus proxy is skipped, as focus set on it would land elsewhere.
bool takesTab(const QWidget& widget, const QWidget& within)
{
    return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget.isEnabled() &&
           !widget.focusProxy() && (&widget == &within || widget.isVisibleTo(&within));
}

// The child of `parent` that `widget` is in, or is.
QWidget* rowHolding(const QWidget* widget, const QWidget& parent)
{
    for (const QWidget* up = widget; up; up = up->parentWidget())
        if (up->parentWidget() == &parent)
            return const_cast<QWidget*>(up);
    return nullptr;
}

} // namespace

RowFocus::RowFocus(QWidget& list, QWidget& rowsParent, Rows rows)
    : QObject(&list), m_list(list), m_rowsParent(rowsParent), m_rows(std::move(rows)),
      m_end(new QWidget(&list))
{
    // After the list's own widgets in the Tab chain; the rows' controls go in before it.
    m_end->setObjectName(QStringLiteral("qt_rows_end"));
    m_end->setFocusPolicy(Qt::TabFocus);
    m_end->setFixedSize(0, 0);
    m_end->installEventFilter(this);
    if (m_list.focusPolicy() == Qt::NoFocus)
        m_list.setFocusPolicy(Qt::TabFocus);
    // Covers focus from any source, a click or focusRow() as well as Tab.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && rowOf(now) >= 0)
            m_rows.reveal(*now);
    });
}

int RowFocus::rowOf(const QWidget* widget) const
{
    const QWidget* row = rowHolding(widget, m_rowsParent);
    return row ? m_rows.indexOf(*row) : -1;
}

QList<QWidget*> RowFocus::controls(QWidget& row)
{
    QList<QWidget*> found;
    if (takesTab(row, row))
        found.append(&row);
    for (QWidget* child : row.findChildren<QWidget*>())
        if (takesTab(*child, row))
            found.append(child);
    return found;
}

QList<QWidget*> RowFocus::stops(QWidget& row)
{
    QList<QWidget*> found = controls(row);
    // As the eye reads them: from the top, then along the line.
    std::stable_sort(found.begin(), found.end(), [&row](QWidget* one, QWidget* other) {
        // Stops at (80, 0), (0, 20) and (0, 0) come out as (0, 0), (80, 0), (0, 20).
        const QPoint a = one->mapTo(&row, QPoint(0, 0));
        const QPoint b = other->mapTo(&row, QPoint(0, 0));
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    return found;
}

bool RowFocus::step(bool next)
{
    QWidget* focused = QApplication::focusWidget();
    if (focused == &m_list && m_rows.entry) {
        if (next)
            enter(m_rows.entry(), true);
        // Shift+Tab from the list itself is left to Qt, which goes to what precedes it.
        return next;
    }
    const int index = rowOf(focused);
    if (index < 0)
        return false;
    const QList<QWidget*> own = stops(*m_rows.make(index));
    const auto at = std::find_if(own.begin(), own.end(), [focused](QWidget* stop) {
        return stop == focused || stop->isAncestorOf(focused);
    });
    if (at != own.end()) {
        // With three stops, Tab from position 1 goes to 2; from 2 it gives 3, out of range, so the
        // next row is entered. Shift+Tab from 0 gives -1 and enters the row before at its last
        // stop.
        const qsizetype position = at - own.begin() + (next ? 1 : -1);
        if (position >= 0 && position < own.size()) {
            own.at(position)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    enter(index + (next ? 1 : -1), next);
    return true;
}

bool RowFocus::focusRow(int index)
{
    if (index < 0 || index >= m_rows.count())
        return false;
    const QList<QWidget*> own = stops(*m_rows.make(index));
    if (own.isEmpty())
        return false;
    own.first()->setFocus(Qt::OtherFocusReason);
    return true;
}

void RowFocus::passOn(bool next)
{
    if (next)
        enter(0, true);
    else
        leave(false);
    retellFocus();
}

void RowFocus::takeBack(int index)
{
    // With 3 rows left, index 5 becomes 2; with none it becomes -1, which skips the loop in
    // enter() and leaves the list forwards.
    enter(std::min(index, m_rows.count() - 1), true);
}

void RowFocus::enter(int from, bool next)
{
    // Decided once, before the loop makes anything. When false, only rows already made are looked
    // at, so a long list of plain text is passed without building its widgets.
    const bool making = rowsHoldStops();
    for (int index = from; index >= 0 && index < m_rows.count(); index += next ? 1 : -1) {
        QWidget* row = making ? m_rows.make(index) : m_rows.made(index);
        const QList<QWidget*> own = row ? stops(*row) : QList<QWidget*>();
        if (own.isEmpty())
            continue;
        (next ? own.first() : own.last())
            ->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
    leave(next);
}

bool RowFocus::rowsHoldStops() const
{
    for (QObject* child : m_rowsParent.children()) {
        auto* row = qobject_cast<QWidget*>(child);
        if (row && m_rows.indexOf(*row) >= 0 && !controls(*row).isEmpty())
            return true;
    }
    return false;
}

void RowFocus::leave(bool next)
{
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    // A list that is a stop of its own comes before its rows.
    if (!next && m_rows.entry) {
        m_list.setFocus(reason);
        return;
    }
    QWidget* window = m_list.window();
    // The chain is a ring, so coming round to the list ends the search, and focus then stays where
    // it is. The list's descendants are skipped, m_end and the row controls among them, or focus
    // would fall back in.
    for (QWidget* other = next ? m_list.nextInFocusChain() : m_list.previousInFocusChain();
         other && other != &m_list;
         other = next ? other->nextInFocusChain() : other->previousInFocusChain()) {
        if (m_list.isAncestorOf(other) || other->window() != window || !takesTab(*other, *window))
            continue;
        other->setFocus(reason);
        return;
    }
}

void RowFocus::retellFocus()
{
    // Updated even while a call is queued, so two hand-overs in one turn of the event loop give
    // one announcement, for the later target.
    m_handedTo = QApplication::focusWidget();
    if (std::exchange(m_retelling, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_retelling = false;
            QWidget* focused = QApplication::focusWidget();
            // Focus that moved on since was told where it went.
            if (!focused || focused != m_handedTo || focused == &m_list || focused == m_end ||
                !QAccessible::isActive())
                return;
            QAccessibleEvent told(focused, QAccessible::Focus);
            QAccessible::updateAccessibility(&told);
        },
        Qt::QueuedConnection);
}

void RowFocus::joined(QWidget& row)
{
    row.installEventFilter(this);
    link(row);
}

void RowFocus::link(QWidget& widget)
{
    // Right after the list, where Qt's own Tab from a neighbour of the list never lands on them:
    // the list takes each step among its rows itself.
    QWidget* previous = &m_list;
    // Each batch goes straight after the list, so rows joined as 1 then 2 stand in the chain as
    // list, 2, 1. That is harmless because step() takes the order from the row indexes.
    for (QWidget* stop : controls(widget)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

bool RowFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_end && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Shift+Tab arrives here from behind the list and goes to the last row; any other reason
        // is sent on past the list.
        if (reason == Qt::BacktabFocusReason)
            enter(m_rows.count() - 1, false);
        else
            leave(true);
        // Needed because the focus was moved on from inside this widget's own FocusIn.
        retellFocus();
    } else if (event->type() == QEvent::ChildPolished) {
        // A control added to a made row, such as a paragraph streaming in.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            link(*child);
    }
    return QObject::eventFilter(watched, event);
}
