#include "app/conversation/TranscriptList.h"

#include "app/kit/RowFocus.h"
#include "app/kit/ShowWithParent.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <utility>

namespace {

// Rows built beyond the visible part, so a short scroll finds them ready.
constexpr int overscan = 400;

} // namespace

TranscriptList::TranscriptList(QWidget* parent)
    : QAbstractScrollArea(parent), m_bar(new SteadyScrollBar(Qt::Vertical))
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBar(m_bar);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(24);
    m_tree.resize(1);
    m_focus = new RowFocus(
        *this, *viewport(),
        {[this] { return int(m_rows.size()); }, [this](const QWidget& row) { return indexOf(row); },
         [this](int index) { return built(m_rows.at(index).key); },
         [this](int index) { return reach(index); }, [this](QWidget& control) { reveal(control); },
         [this] {
             return indexAt(verticalScrollBar()->value());
         }});
    // The list's ring and the outline of the row the focus is in.
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
            const auto mine = [this](const QWidget* widget) {
                return widget && (widget == this || isAncestorOf(widget));
            };
            if (mine(before) || mine(now))
                viewport()->update();
        });
}

TranscriptList::~TranscriptList()
{
    // The rows go after the list, each handing the focus on as it goes.
    disconnect(m_focusWatch);
}

bool TranscriptList::holdsFocus(const QWidget& row)
{
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == &row || row.isAncestorOf(focused));
}

void TranscriptList::setRows(QList<Row> rows, Keep keep)
{
    QHash<QString, int> index;
    index.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        index.insert(rows.at(i).key, i);
    if (m_heights.size() > 2 * rows.size() + 64) {
        for (auto it = m_heights.begin(); it != m_heights.end();)
            it = index.contains(it.key()) ? std::next(it) : m_heights.erase(it);
    }
    m_rows = std::move(rows);
    m_index = std::move(index);
    settle(0);
    sumHeightsFrom(0);
    relayout(keep);
}

void TranscriptList::replaceRows(int kept, QList<Row> rest, Keep keep)
{
    kept = std::clamp(kept, 0, int(m_rows.size()));
    for (int i = kept; i < m_rows.size(); ++i) {
        const auto found = m_index.constFind(m_rows.at(i).key);
        if (found != m_index.constEnd() && *found == i)
            m_index.erase(found);
    }
    m_rows.resize(kept);
    m_rows.append(std::move(rest));
    for (int i = kept; i < m_rows.size(); ++i)
        m_index.insert(m_rows.at(i).key, i);
    settle(kept);
    sumHeightsFrom(kept);
    relayout(keep);
}

void TranscriptList::settle(int from)
{
    // Widgets of rows that left go. A changed row's widget is updated in place and measured
    // again at once when the row can do that (so the list's height moves only when the row's
    // does), or else goes with its measured height.
    for (auto it = m_built.begin(); it != m_built.end();) {
        const auto found = m_index.constFind(it.key());
        if (found != m_index.constEnd() && (*found < from || !m_rows.at(*found).changed)) {
            ++it;
            continue;
        }
        if (found != m_index.constEnd()) {
            const Row& row = m_rows.at(*found);
            if (row.update && row.update(it.value())) {
                m_heights.insert(it.key(), measure(it.value()));
                ++it;
                continue;
            }
        }
        // The focus of a row that goes stays in the list rather than leaving the window.
        if (holdsFocus(*it.value()))
            setFocus(Qt::OtherFocusReason);
        delete it.value();
        it = m_built.erase(it);
    }
    for (int i = from; i < m_rows.size(); ++i) {
        const Row& row = m_rows.at(i);
        if (row.changed && !m_built.contains(row.key))
            m_heights.remove(row.key);
    }
}

int TranscriptList::slot(int index) const
{
    const Row& row = m_rows.at(index);
    return m_heights.value(row.key, row.estimate) + spacing;
}

void TranscriptList::sumHeightsFrom(int from)
{
    const int count = int(m_rows.size());
    m_slots.resize(size_t(count));
    m_tree.resize(size_t(count) + 1);
    // sums[j - from] is the total of the first j slots, for j from `from` on.
    std::vector<int> sums(size_t(count - from) + 1);
    sums[0] = sumBefore(from);
    for (int i = from; i < count; ++i) {
        m_slots[size_t(i)] = slot(i);
        sums[size_t(i - from) + 1] = sums[size_t(i - from)] + m_slots[size_t(i)];
    }
    for (int node = from + 1; node <= count; ++node) {
        const int start = node - (node & -node);
        const int before = start >= from ? sums[size_t(start - from)] : sumBefore(start);
        m_tree[size_t(node)] = sums[size_t(node - from)] - before;
    }
}

void TranscriptList::heightChanged(int index)
{
    const int delta = slot(index) - m_slots[size_t(index)];
    if (delta == 0)
        return;
    m_slots[size_t(index)] += delta;
    for (size_t node = size_t(index) + 1; node < m_tree.size(); node += node & -node)
        m_tree[node] += delta;
}

int TranscriptList::sumBefore(int index) const
{
    int sum = 0;
    for (int node = index; node > 0; node -= node & -node)
        sum += m_tree[size_t(node)];
    return sum;
}

void TranscriptList::setHighlighted(const QString& key)
{
    if (key == m_highlighted)
        return;
    m_highlighted = key;
    viewport()->update();
}

QWidget* TranscriptList::built(const QString& key) const
{
    return m_built.value(key, nullptr);
}

int TranscriptList::rowTop(const QString& key) const
{
    const auto found = m_index.constFind(key);
    return found == m_index.constEnd() ? -1 : top(*found);
}

int TranscriptList::contentHeight() const
{
    if (m_rows.isEmpty())
        return 2 * padding;
    return top(int(m_rows.size())) - spacing + padding;
}

int TranscriptList::rowWidth() const
{
    return std::max(0, std::min(columnWidth, viewport()->width() - 2 * padding));
}

int TranscriptList::measure(QWidget* widget) const
{
    const int width = rowWidth();
    if (widget->hasHeightForWidth())
        return std::max(0, widget->heightForWidth(width));
    return std::max(0, widget->sizeHint().height());
}

int TranscriptList::indexAt(int y) const
{
    // The last row whose top is at or above y: the most slots that fit above it.
    int wanted = y - padding;
    int index = 0;
    int step = 1;
    while (step * 2 < int(m_tree.size()))
        step *= 2;
    for (; step > 0; step /= 2) {
        const int next = index + step;
        if (next < int(m_tree.size()) && m_tree[size_t(next)] <= wanted) {
            index = next;
            wanted -= m_tree[size_t(next)];
        }
    }
    return std::clamp(index, 0, std::max(0, int(m_rows.size()) - 1));
}

// The rows are placed once the view is where it stays: moving the view first copies the rows'
// pixels, which a row resized before the move would have spoilt, so that the whole view would be
// painted again.
void TranscriptList::relayout(Keep keep)
{
    if (m_layingOut)
        return;
    m_layingOut = true;
    const SteadyScrollBar::Settling settling(*m_bar);
    if (m_measuredWidth != rowWidth()) {
        m_measuredWidth = rowWidth();
        m_heights.clear();
        sumHeightsFrom(0);
    }
    if (keep == Keep::End)
        keepEnd();
    else
        keepFirstVisible();
    place();
    m_layingOut = false;
}

void TranscriptList::keepFirstVisible()
{
    // Keeps the first visible row where it is while heights above it settle.
    if (m_rows.isEmpty()) {
        layoutOnce();
        return;
    }
    const int y = verticalScrollBar()->value();
    const int first = indexAt(y);
    const QString anchor = m_rows.at(first).key;
    const int offset = y - top(first);
    for (int pass = 0; pass < 4; ++pass) {
        layoutOnce();
        const int wanted = rowTop(anchor) + offset;
        if (wanted == verticalScrollBar()->value())
            break;
        QSignalBlocker quiet(verticalScrollBar());
        verticalScrollBar()->setValue(wanted);
    }
}

void TranscriptList::keepEnd()
{
    for (int pass = 0; pass < 4; ++pass) {
        const int end = std::max(0, contentHeight() - viewport()->height());
        if (verticalScrollBar()->value() == end && pass > 0)
            break;
        {
            QSignalBlocker quiet(verticalScrollBar());
            verticalScrollBar()->setValue(end);
        }
        layoutOnce();
    }
    QSignalBlocker quiet(verticalScrollBar());
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TranscriptList::layoutOnce()
{
    const int viewHeight = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    {
        QSignalBlocker quiet(bar);
        bar->setPageStep(viewHeight);
        bar->setRange(0, std::max(0, contentHeight() - viewHeight));
    }
    if (m_rows.isEmpty())
        return;
    const int from = indexAt(bar->value() - overscan);
    const int to = indexAt(bar->value() + viewHeight + overscan);
    bool grew = false;
    QSet<QString> wanted;
    for (int i = from; i <= to; ++i) {
        wanted.insert(m_rows.at(i).key);
        grew = build(i) || grew;
    }
    for (auto it = m_built.begin(); it != m_built.end();) {
        // A row the keyboard is in stays, however far it scrolls.
        if (wanted.contains(it.key()) || holdsFocus(*it.value())) {
            ++it;
            continue;
        }
        delete it.value();
        it = m_built.erase(it);
    }
    if (grew) {
        QSignalBlocker quiet(bar);
        bar->setRange(0, std::max(0, contentHeight() - viewHeight));
    }
}

bool TranscriptList::build(int index)
{
    const Row& row = m_rows.at(index);
    QWidget* widget = m_built.value(row.key, nullptr);
    if (!widget) {
        widget = row.make(viewport());
        // At the column's width from the start: a row laid out at a widget's first width of
        // 100 pixels would wrap its text into a hundred lines, only to be measured again.
        widget->resize(rowWidth(), widget->height());
        widget->setProperty("rowKey", row.key);
        widget->installEventFilter(this);
        m_built.insert(row.key, widget);
        showWithParent(*widget);
        // Once shown and polished: its controls are linked once, not again as each is polished.
        m_focus->joined(*widget);
    }
    if (m_heights.contains(row.key))
        return false;
    m_heights.insert(row.key, measure(widget));
    heightChanged(index);
    return true;
}

QWidget* TranscriptList::reach(int index)
{
    const QString key = m_rows.at(index).key;
    if (!m_built.contains(key)) {
        build(index);
        m_built.value(key)->setGeometry(placed(index, key));
        QScrollBar* bar = verticalScrollBar();
        const QSignalBlocker quiet(bar);
        bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
        // The rows around it are built once the focus is in it.
        queueRelayout();
    }
    return m_built.value(key);
}

void TranscriptList::queueRelayout()
{
    if (!std::exchange(m_relayoutQueued, true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_relayoutQueued = false;
                relayout();
            },
            Qt::QueuedConnection);
}

int TranscriptList::indexOf(const QWidget& row) const
{
    const QString key = row.property("rowKey").toString();
    return m_built.value(key) == &row ? m_index.value(key, -1) : -1;
}

void TranscriptList::reveal(QWidget& control)
{
    const QRect seen = viewport()->rect().adjusted(0, padding, 0, -padding);
    const QRect shown(control.mapTo(viewport(), QPoint(0, 0)), control.size());
    int shift = 0;
    if (shown.top() < seen.top() || shown.height() > seen.height())
        shift = shown.top() - seen.top();
    else if (shown.bottom() > seen.bottom())
        shift = shown.bottom() - seen.bottom();
    if (shift)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + shift);
}

bool TranscriptList::focusNextPrevChild(bool next)
{
    return m_focus->step(next) || QAbstractScrollArea::focusNextPrevChild(next);
}

void TranscriptList::place()
{
    const int y = verticalScrollBar()->value();
    // Moving the drawn rows with the view copies their pixels: only the part that comes into
    // view, and rows that changed, are painted again.
    if (m_placedAt >= 0 && m_placedAt != y)
        viewport()->scroll(0, m_placedAt - y);
    m_placedAt = y;
    for (auto it = m_built.constBegin(); it != m_built.constEnd(); ++it)
        it.value()->setGeometry(placed(m_index.value(it.key()), it.key()));
    // Rows repaint what they change themselves; the highlight band and the list's focus ring are
    // the list's own drawing, and the ring only along the edges it is drawn on.
    if (!m_highlighted.isEmpty()) {
        viewport()->update();
    } else if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        const QRect whole = viewport()->rect();
        viewport()->update(QRegion(whole) - QRegion(whole.adjusted(3, 3, -3, -3)));
    }
}

QRect TranscriptList::placed(int index, const QString& key) const
{
    const int width = rowWidth();
    return {std::max(padding, (viewport()->width() - width) / 2),
            top(index) - verticalScrollBar()->value(), width, m_heights.value(key)};
}

void TranscriptList::scrollToEnd()
{
    relayout(Keep::End);
}

void TranscriptList::centre(const QString& key)
{
    const SteadyScrollBar::Settling settling(*m_bar);
    for (int pass = 0; pass < 4; ++pass) {
        const auto found = m_index.constFind(key);
        if (found == m_index.constEnd())
            return;
        const Row& row = m_rows.at(*found);
        const int height = m_heights.value(key, row.estimate);
        // A row taller than the view shows its start, not its middle.
        const int rowTop = top(*found);
        const int wanted = height >= viewport()->height()
                               ? rowTop - padding
                               : rowTop + height / 2 - viewport()->height() / 2;
        const int clamped = std::clamp(wanted, 0, verticalScrollBar()->maximum());
        if (clamped == verticalScrollBar()->value() && pass > 0)
            break;
        {
            QSignalBlocker quiet(verticalScrollBar());
            verticalScrollBar()->setValue(clamped);
        }
        layoutOnce();
    }
    place();
}

void TranscriptList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TranscriptList::scrollContentsBy(int, int)
{
    relayout();
}

bool TranscriptList::eventFilter(QObject* watched, QEvent* event)
{
    // A row whose content changed its size (a photo arrived, a block expanded, text streamed
    // in) is measured again now; the rows are laid out again on the next turn of the loop, once
    // for all rows that changed.
    if (event->type() == QEvent::LayoutRequest) {
        const QString key = watched->property("rowKey").toString();
        const auto measured = m_heights.find(key);
        if (m_built.value(key) != watched || measured == m_heights.end())
            return QAbstractScrollArea::eventFilter(watched, event);
        const int height = measure(static_cast<QWidget*>(watched));
        if (height != *measured) {
            *measured = height;
            heightChanged(m_index.value(key));
            queueRelayout();
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool TranscriptList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        const auto found = m_index.constFind(m_highlighted);
        if (!m_highlighted.isEmpty() && found != m_index.constEnd()) {
            QPainter painter(viewport());
            QColor band(Qt::yellow);
            band.setAlphaF(0.18);
            const int shown = top(*found) - verticalScrollBar()->value();
            const int height = m_heights.value(m_highlighted, m_rows.at(*found).estimate);
            painter.fillRect(0, shown - spacing / 2, viewport()->width(), height + spacing, band);
        }
        // As the style marks a focused control: only once the keyboard moved the focus.
        if (window()->testAttribute(Qt::WA_KeyboardFocusChange))
            paintFocus();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TranscriptList::paintFocus()
{
    const int index = m_focus->rowOf(QApplication::focusWidget());
    if (!hasFocus() && index < 0)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    if (hasFocus())
        painter.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
    if (index < 0)
        return;
    const QWidget* row = m_built.value(m_rows.at(index).key);
    const int room = spacing / 2 - 2;
    painter.drawRoundedRect(QRectF(row->geometry()).adjusted(-room, -room, room, room), 8, 8);
}
