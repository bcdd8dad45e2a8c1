/*
 * Lays out one small column of labels for each record in a grid whose column count follows the
 * width. Both heightForWidth and resizeEvent take the count from columnsAt, so the measured height
 * and the actual layout agree. The constructor makes the items once; after that arrange only moves
 * them between cells.
 */
#include "app/conversation/blocks/StatsBlockWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/Cell.h"
#include "app/conversation/blocks/PlainLabel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int itemWidth = 120;
constexpr int gap = 10;

QWidget* item(const Record& stat, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setMinimumWidth(itemWidth);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel* label = plainLabel(stat.text(QStringLiteral("label")), BlockFonts::caption(), widget);
    label->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(label);
    QLabel* value =
        plainLabel(cell(stat.fields().value(QLatin1String("value"))), BlockFonts::title3(), widget);
    value->setObjectName(QStringLiteral("stat-value"));
    column->addWidget(value);
    const QString note = stat.text(QStringLiteral("note"));
    if (!note.isEmpty())
        column->addWidget(plainLabel(note, BlockFonts::caption2(), widget));
    // The stretch takes up spare height, so the labels stay together at the top.
    column->addStretch();
    return widget;
}

} // namespace

StatsBlockWidget::StatsBlockWidget(const Record& block, QWidget* parent)
    : QWidget(parent), m_body(new QWidget(this)), m_grid(new QGridLayout(m_body))
{
    setObjectName(QStringLiteral("block-stats"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(gap);
    m_grid->setVerticalSpacing(gap);
    for (const Record& stat : block.records(QStringLiteral("items")))
        m_items.append(item(stat, m_body));
    // m_columns starts at 0, so this first call is not skipped and the items have cells before any
    // resize.
    arrange(1);
}

// n columns need n * 120 + (n - 1) * 10, so adding one gap makes the division exact: width 250
// gives 260 / 130 = 2, width 249 gives 1. The minimum of 1 matters because callers divide by the
// result.
int StatsBlockWidget::columnsAt(int width)
{
    return std::max(1, (width + gap) / (itemWidth + gap));
}

bool StatsBlockWidget::hasHeightForWidth() const
{
    return true;
}

int StatsBlockWidget::heightForWidth(int width) const
{
    const int columns = columnsAt(width);
    const int columnWidth = std::max(itemWidth, (width - gap * (columns - 1)) / columns);
    int height = 0;
    for (qsizetype first = 0; first < m_items.size(); first += columns) {
        // A row is as tall as its tallest item, and a gap precedes each row but the first. No
        // items give height 0.
        int row = 0;
        for (qsizetype i = first; i < std::min(m_items.size(), first + columns); ++i)
            row = std::max(row, m_items[i]->heightForWidth(columnWidth));
        height += (first > 0 ? gap : 0) + row;
    }
    return height;
}

QSize StatsBlockWidget::sizeHint() const
{
    return m_body->sizeHint();
}

QSize StatsBlockWidget::minimumSizeHint() const
{
    // One figure a row, when no more fit.
    return {itemWidth, heightForWidth(itemWidth)};
}

void StatsBlockWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(columnsAt(event->size().width()));
    m_body->setGeometry(rect());
}

void StatsBlockWidget::arrange(int columns)
{
    if (columns == m_columns)
        return;
    for (QWidget* widget : m_items)
        m_grid->removeWidget(widget);
    // This runs over the old and the new columns alike: going from 3 to 2 sets the stretch of
    // column 2 back to 0, or the empty column would still claim width.
    for (int c = 0; c < std::max(m_columns, columns); ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    m_columns = columns;
    // Items fill row by row: with 3 columns, item 4 goes to row 1, column 1.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_grid->addWidget(m_items[i], int(i) / columns, int(i) % columns, Qt::AlignTop);
}
