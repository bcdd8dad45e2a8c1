/*
 * Lays out a block's columns in one box layout whose direction flips between a row and a stack.
 * The constructor and later updates both go through setBlock, which reuses columns by position,
 * adds or drops them at the end, and then has arrange choose the direction. Resizing runs arrange
 * again. m_columns and m_blocks run in parallel: the same index names a column and the blocks
 * widget inside it.
 */
#include "app/conversation/blocks/ColumnsBlockWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/PlainLabel.h"
#include "app/conversation/blocks/VisualBlocksWidget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace {

constexpr int gap = 12;

} // namespace

ColumnsBlockWidget::ColumnsBlockWidget(const Record& block, VisualView::Choose choose,
                                       QWidget* parent)
    : QWidget(parent), m_choose(std::move(choose)),
      m_row(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    setObjectName(QStringLiteral("block-columns"));
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(gap);
    setBlock(block);
}

void ColumnsBlockWidget::setBlock(const Record& block)
{
    const QList<Record> columns = block.records(QStringLiteral("columns"));
    // The titles are cheap to redraw; the blocks below them keep their state by position.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QList<Record> blocks = columns[i].records(QStringLiteral("blocks"));
        if (i < m_columns.size()) {
            // findChild returns the most direct match, so the title of a columns block nested in
            // this column is not taken instead.
            if (auto* title = m_columns[i]->findChild<QLabel*>(QStringLiteral("column-title"))) {
                const QString text = columns[i].text(QStringLiteral("title"));
                title->setText(text);
                title->setVisible(!text.isEmpty());
            }
            m_blocks[i]->setBlocks(blocks);
            continue;
        }
        auto* column = new QWidget(this);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        const QString text = columns[i].text(QStringLiteral("title"));
        QLabel* title = plainLabel(text, BlockFonts::subheadline(), column);
        title->setObjectName(QStringLiteral("column-title"));
        // The title is added even when empty, only hidden, so that a later setBlock can find it
        // and show it.
        title->setVisible(!text.isEmpty());
        stack->addWidget(title);
        auto* blocksWidget = new VisualBlocksWidget(blocks, m_choose, column);
        stack->addWidget(blocksWidget);
        stack->addStretch();
        m_row->addWidget(column, 1);
        m_columns.append(column);
        m_blocks.append(blocksWidget);
    }
    while (m_columns.size() > columns.size()) {
        // The blocks widget is a child of its column and dies with it, so its pointer leaves the
        // list first.
        m_blocks.removeLast();
        delete m_columns.takeLast();
    }
    // New content can change the size hints without any resize event, so the direction is chosen
    // again here.
    arrange(width());
}

bool ColumnsBlockWidget::sideBySide() const
{
    return m_row->direction() == QBoxLayout::LeftToRight;
}

void ColumnsBlockWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void ColumnsBlockWidget::arrange(int width)
{
    // Hints of 200 and 240 need 452 with the gap: at a width of 452 the columns stand side by
    // side, at 451 they stack.
    int needed = 0;
    int narrowest = 0;
    for (QWidget* column : m_columns) {
        needed += column->sizeHint().width();
        narrowest = std::max(narrowest, column->minimumSizeHint().width());
    }
    // Stacked, the block is as narrow as its widest column: side by side must not hold the
    // window wider than that.
    setMinimumWidth(narrowest);
    // With no columns the count of gaps would be -1; the floor keeps it at 0.
    needed += gap * int(std::max<qsizetype>(0, m_columns.size() - 1));
    const auto direction = needed <= width ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_row->direction() != direction)
        m_row->setDirection(direction);
}
