#include "app/conversation/blocks/StatsBlockWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/Cell.h"
#include "app/conversation/blocks/PlainLabel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>
#include <QVBoxLayout>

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
    column->addStretch();
    return widget;
}

} // namespace

StatsBlockWidget::StatsBlockWidget(const Record& block, QWidget* parent)
    : QWidget(parent), m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("block-stats"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(gap);
    m_grid->setVerticalSpacing(gap);
    for (const Record& stat : block.records(QStringLiteral("items")))
        m_items.append(item(stat, this));
    arrange(1);
}

void StatsBlockWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(std::max(1, (event->size().width() + gap) / (itemWidth + gap)));
}

void StatsBlockWidget::arrange(int columns)
{
    if (columns == m_columns)
        return;
    for (QWidget* widget : m_items)
        m_grid->removeWidget(widget);
    for (int c = 0; c < std::max(m_columns, columns); ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    m_columns = columns;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_grid->addWidget(m_items[i], int(i) / columns, int(i) % columns, Qt::AlignTop);
}
