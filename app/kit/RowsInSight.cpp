#include "app/kit/RowsInSight.h"

#include "app/kit/AnswerThrough.h"
#include "app/kit/RowFocus.h"
#include "app/kit/RowsInSightAccessible.h"
#include "app/kit/ShowWithParent.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace {

// A list this short makes every row at once, as a column of widgets would.
constexpr int allMadeUpTo = 100;
constexpr int unmeasured = -1;

} // namespace

RowsInSight::RowsInSight(int spacing, QWidget* parent)
    : QWidget(parent),
      m_spacing(spacing >= 0 ? spacing : style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing)),
      m_focus(new RowFocus(*this, *this,
                           {[this] { return count(); },
                            [this](const QWidget& row) { return indexOf(row); },
                            [this](int index) { return made(index); },
                            [this](int index) { return reach(index); },
                            [this](QWidget& control) { reveal(control); },
                            {}}))
{
    answerThrough<RowsInSight, RowsInSightAccessible>();
}

QWidget* RowsInSight::made(int index) const
{
    return index >= 0 && index < count() ? m_made[size_t(index)].data() : nullptr;
}

int RowsInSight::indexOf(const QWidget& row) const
{
    for (size_t index = 0; index < m_made.size(); ++index)
        if (m_made[index] == &row)
            return int(index);
    return -1;
}

QRect RowsInSight::rowRect(int index) const
{
    const std::vector<int>& at = tops();
    if (index < 0 || index >= count())
        return {};
    const int height = m_heights[size_t(index)] == unmeasured ? guess() : m_heights[size_t(index)];
    return {0, at[size_t(index)], width(), height};
}

void RowsInSight::setRows(int count, MakeRow make, int unchanged)
{
    count = std::max(0, count);
    const int kept = std::clamp(unchanged, 0, std::min(count, this->count()));
    // The focus of a row that goes comes back to the row that takes its place.
    const int focused = focusedRow();
    const bool takeBack = focused >= kept;
    {
        // Nothing is placed again with the rows that go, which a focus moving on from one of
        // them would scroll to: the column holds it meanwhile.
        const QScopedValueRollback placing(m_placing, true);
        if (takeBack)
            setFocus(Qt::OtherFocusReason);
        for (int index = kept; index < int(m_made.size()); ++index)
            drop(index);
        m_make = std::move(make);
        m_heights.resize(size_t(kept));
        m_heights.resize(size_t(count), unmeasured);
        m_made.resize(size_t(kept));
        m_made.resize(size_t(count), nullptr);
    }
    m_topsKnown = false;
    if (kept == 0) {
        m_guess = 0;
        m_leastWidth = 0;
        m_hintWidth = 0;
    }
    if (m_anchor >= kept)
        m_anchor = -1;
    Q_EMIT rowsReplaced(kept);
    // An empty column takes no room, and no spacing, in its page.
    if (parentWidget())
        setHidden(m_heights.empty());
    place(Cause::resized);
    updateGeometry();
    if (takeBack)
        takeFocusBack(focused);
}

int RowsInSight::heightForWidth(int) const
{
    return total();
}

QSize RowsInSight::sizeHint() const
{
    return {m_hintWidth, total()};
}

QSize RowsInSight::minimumSizeHint() const
{
    return {m_leastWidth, 0};
}

bool RowsInSight::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        follow();
        place(Cause::resized);
        break;
    case QEvent::LayoutRequest:
        // A row made may have changed its height.
        for (size_t index = 0; index < m_made.size(); ++index)
            if (m_made[index])
                setHeight(index, measure(*m_made[index]));
        place(Cause::resized);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void RowsInSight::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place(Cause::resized);
}

bool RowsInSight::focusRow(int index)
{
    return m_focus->focusRow(index);
}

int RowsInSight::focusedRow() const
{
    return m_focus->rowOf(QApplication::focusWidget());
}

void RowsInSight::takeFocusBack(int index)
{
    m_focus->takeBack(index);
}

void RowsInSight::focusInEvent(QFocusEvent* event)
{
    // The column is no stop of its own: it hands the focus to its first row, or back. It holds
    // the focus only of a row that goes while its rows are replaced.
    QWidget::focusInEvent(event);
    if (!m_placing)
        m_focus->passOn(event->reason() != Qt::BacktabFocusReason);
}

bool RowsInSight::focusNextPrevChild(bool next)
{
    return m_focus->step(next) || QWidget::focusNextPrevChild(next);
}

void RowsInSight::follow()
{
    QAbstractScrollArea* area = nullptr;
    for (QWidget* up = parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(up);
    if (area == m_area)
        return;
    if (m_area)
        disconnect(m_area->verticalScrollBar(), nullptr, this, nullptr);
    m_area = area;
    if (!area)
        return;
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { place(Cause::scrolled); });
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { place(Cause::resized); });
}

QRect RowsInSight::sight() const
{
    if (!m_area || !m_area->viewport()->isAncestorOf(this))
        return rect();
    const QWidget* viewport = m_area->viewport();
    return {mapFrom(viewport, QPoint(0, 0)), viewport->size()};
}

int RowsInSight::guess() const
{
    return m_guess > 0 ? m_guess : 2 * fontMetrics().lineSpacing();
}

const std::vector<int>& RowsInSight::tops() const
{
    if (m_topsKnown)
        return m_tops;
    const int guessed = guess();
    m_tops.assign(m_heights.size() + 1, 0);
    int y = 0;
    for (size_t index = 0; index < m_heights.size(); ++index) {
        m_tops[index] = y;
        y += (m_heights[index] == unmeasured ? guessed : m_heights[index]) + m_spacing;
    }
    m_tops.back() = m_heights.empty() ? 0 : y - m_spacing;
    m_topsKnown = true;
    return m_tops;
}

void RowsInSight::setHeight(size_t index, int height)
{
    if (m_heights[index] == height)
        return;
    m_heights[index] = height;
    m_topsKnown = false;
    // One guess for all the rows not made: an average would move with every row made, and
    // with it the length of the whole column.
    if (m_guess <= 0 && height > 0)
        m_guess = height;
}

int RowsInSight::total() const
{
    return tops().back();
}

int RowsInSight::measure(QWidget& row) const
{
    const int height =
        row.hasHeightForWidth() ? row.heightForWidth(width()) : row.sizeHint().height();
    return std::clamp(height, row.minimumHeight(), row.maximumHeight());
}

void RowsInSight::noteAnchor(const std::vector<int>& at, const QRect& seen)
{
    const QScrollBar* bar = m_area ? m_area->verticalScrollBar() : nullptr;
    m_atEnd = bar && bar->maximum() > 0 && bar->value() >= bar->maximum();
    // Only a column that the top of the sight falls in holds what is in sight there; others on
    // the same page leave it be.
    const auto below = std::upper_bound(at.begin() + 1, at.end(), seen.top());
    m_anchor = seen.top() < 0 || below == at.end() ? -1 : int(below - at.begin()) - 1;
    m_anchorOffset = m_anchor < 0 ? 0 : at[size_t(m_anchor)] - seen.top();
}

void RowsInSight::keepAnchor()
{
    QScrollBar* bar = m_area ? m_area->verticalScrollBar() : nullptr;
    if (!bar)
        return;
    if (m_atEnd) {
        bar->setValue(bar->maximum());
        return;
    }
    if (m_anchor < 0 || m_anchor >= count())
        return;
    const int shift = tops()[size_t(m_anchor)] - sight().top() - m_anchorOffset;
    if (shift)
        bar->setValue(bar->value() + shift);
}

void RowsInSight::place(Cause cause)
{
    if (m_placing || !m_make)
        return;
    const QScopedValueRollback placing(m_placing, true);
    const int before = total();
    if (width() != m_measuredWidth) {
        // Heights at another width no longer hold.
        m_measuredWidth = width();
        m_guess = 0;
        for (size_t index = 0; index < m_made.size(); ++index)
            setHeight(index, m_made[index] ? measure(*m_made[index]) : unmeasured);
    }
    if (cause == Cause::scrolled)
        noteAnchor(tops(), sight());
    else
        keepAnchor();

    // The guess of a column none of whose rows is made yet: its first row.
    if (m_area && count() > 0 && m_guess <= 0 && !m_made[0])
        make(0);
    // A long list makes rows only once it is in sight of a scroll area.
    const bool all = count() <= allMadeUpTo;
    std::vector<int> at = tops();
    int from = 0;
    int to = all || m_area ? count() : 0;
    for (bool made = true; made;) {
        made = false;
        if (!all && m_area) {
            // Half a sight's height above and below the sight, so that a scroll of half a page
            // finds its rows made.
            const QRect seen = sight();
            const int top = seen.top() - seen.height() / 2;
            const int bottom = seen.bottom() + seen.height() / 2;
            from = int(std::upper_bound(at.begin() + 1, at.end(), top) - at.begin()) - 1;
            to = int(std::upper_bound(at.begin(), at.end() - 1, bottom) - at.begin());
        }
        for (int index = std::max(0, from); index < to; ++index) {
            if (m_made[size_t(index)])
                continue;
            make(index);
            made = true;
        }
        if (made) {
            keepAnchor();
            at = tops();
        }
    }

    const QWidget* focused = QApplication::focusWidget();
    for (int index = 0; index < count(); ++index) {
        QWidget* row = m_made[size_t(index)];
        if (!row)
            continue;
        // A row the keyboard is in stays, however far it scrolls.
        if ((index < from || index >= to) &&
            !(focused && (row == focused || row->isAncestorOf(focused)))) {
            drop(index);
            continue;
        }
        row->setGeometry(0, at[size_t(index)], width(), m_heights[size_t(index)]);
        if (row->isHidden())
            showWithParent(*row);
    }
    if (total() != before)
        updateGeometry();
}

void RowsInSight::make(int index)
{
    QWidget* row = m_make(index);
    row->setParent(this);
    row->ensurePolished();
    // Once polished: its controls are linked once, not again as each is polished.
    m_focus->joined(*row);
    m_made[size_t(index)] = row;
    setHeight(size_t(index), measure(*row));
    m_leastWidth = std::max(m_leastWidth, row->minimumSizeHint().width());
    m_hintWidth = std::max(m_hintWidth, row->sizeHint().width());
}

QWidget* RowsInSight::reach(int index)
{
    if (!m_made[size_t(index)]) {
        make(index);
        // Where it stands: the rows around it are made once it is in sight.
        QWidget* row = m_made[size_t(index)];
        row->setGeometry(rowRect(index));
        showWithParent(*row);
    }
    return m_made[size_t(index)];
}

void RowsInSight::reveal(QWidget& control)
{
    if (auto* scroll = qobject_cast<QScrollArea*>(m_area.data())) {
        scroll->ensureWidgetVisible(&control);
        return;
    }
    if (!m_area || !m_area->viewport()->isAncestorOf(&control))
        return;
    // Any other scroll area: enough to show the control whole, or its top.
    const QRect seen = m_area->viewport()->rect();
    const QRect shown(control.mapTo(m_area->viewport(), QPoint(0, 0)), control.size());
    QScrollBar* bar = m_area->verticalScrollBar();
    if (shown.top() < seen.top() || shown.height() > seen.height())
        bar->setValue(bar->value() + shown.top() - seen.top());
    else if (shown.bottom() > seen.bottom())
        bar->setValue(bar->value() + shown.bottom() - seen.bottom());
}

void RowsInSight::drop(int index)
{
    QWidget* row = m_made[size_t(index)];
    m_made[size_t(index)] = nullptr;
    if (!row)
        return;
    // A row may be the sender of the click that led here: it goes once the click is over.
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
}
