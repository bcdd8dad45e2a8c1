/*
 * Keeps a column of VisualBlockWidgets matched to the records by position alone. Surplus widgets
 * are deleted from the end, present ones updated and lacking ones appended. A record inserted at
 * the front therefore takes over the state of the block that stood there.
 */
#include "app/conversation/blocks/VisualBlocksWidget.h"

#include "app/conversation/blocks/VisualBlockWidget.h"

#include <QVBoxLayout>

VisualBlocksWidget::VisualBlocksWidget(const QList<Record>& blocks, VisualView::Choose choose,
                                       QWidget* parent)
    : QWidget(parent), m_choose(std::move(choose))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    setBlocks(blocks);
}

void VisualBlocksWidget::setBlocks(const QList<Record>& blocks)
{
    while (m_blocks.size() > blocks.size())
        delete m_blocks.takeLast();
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i < m_blocks.size()) {
            m_blocks[i]->setBlock(blocks[i]);
            continue;
        }
        auto* block = new VisualBlockWidget(blocks[i], m_choose, this);
        layout()->addWidget(block);
        m_blocks.append(block);
    }
}
