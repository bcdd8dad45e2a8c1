/*
 * Fills a tab bar from the block's records and shows the blocks of one tab at a time. The selected
 * position lives in the shared VisualBlockState. A change of tab goes through select, which
 * replaces the shown blocks, while new content goes through setBlock, which updates them in place
 * so that they keep their state.
 */
#include "app/conversation/blocks/TabsBlockWidget.h"

#include "app/conversation/blocks/VisualBlocksWidget.h"
#include "app/kit/PlainAction.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

TabsBlockWidget::TabsBlockWidget(const Record& block, VisualBlockState& state,
                                 VisualView::Choose choose, QWidget* parent)
    : QWidget(parent), m_state(state), m_choose(std::move(choose)), m_bar(new QTabBar(this))
{
    setObjectName(QStringLiteral("block-tabs"));
    m_bar->setAccessibleName(QStringLiteral("Tab"));
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_bar, 0, Qt::AlignLeft);
    // The bar reports -1 when it has no current tab, and that must not reach the stored selection.
    connect(m_bar, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0)
            select(tab);
    });
    setBlock(block);
}

void TabsBlockWidget::setBlock(const Record& block)
{
    m_tabs = block.records(QStringLiteral("tabs"));
    {
        // Emptying and refilling the bar changes its current index. Without the blocker those
        // signals would reach select and overwrite the stored tab.
        const QSignalBlocker quiet(m_bar);
        while (m_bar->count() > 0)
            m_bar->removeTab(m_bar->count() - 1);
        for (const Record& tab : m_tabs)
            addPlainTab(*m_bar, tab.text(QStringLiteral("label")));
        m_bar->setCurrentIndex(m_state.tab < m_tabs.size() ? m_state.tab : -1);
    }
    const bool valid = m_state.tab >= 0 && m_state.tab < m_tabs.size();
    // m_state.tab stays as it is here, so the same tab's blocks are shown again once a later block
    // has enough tabs.
    if (!valid) {
        delete m_shown;
        m_shown = nullptr;
        return;
    }
    const QList<Record> blocks = m_tabs[m_state.tab].records(QStringLiteral("blocks"));
    if (m_shown) {
        m_shown->setBlocks(blocks);
        return;
    }
    m_shown = new VisualBlocksWidget(blocks, m_choose, this);
    layout()->addWidget(m_shown);
}

void TabsBlockWidget::select(int tab)
{
    if (tab == m_state.tab)
        return;
    m_state.tab = tab;
    // Another tab's blocks start afresh.
    delete m_shown;
    m_shown = nullptr;
    const Record current = m_tabs.value(tab);
    m_shown = new VisualBlocksWidget(current.records(QStringLiteral("blocks")), m_choose, this);
    layout()->addWidget(m_shown);
}
