#pragma once

#include "app/conversation/blocks/VisualBlockState.h"
#include "app/conversation/blocks/VisualView.h"
#include "client/api/Record.h"

#include <QWidget>

class QTabBar;
class VisualBlocksWidget;

// A segmented control of the tabs' labels and, below it, the blocks of the selected tab.
class TabsBlockWidget : public QWidget
{
    Q_OBJECT

public:
    TabsBlockWidget(const Record& block, VisualBlockState& state, VisualView::Choose choose,
                    QWidget* parent = nullptr);

    void setBlock(const Record& block);
    QTabBar* bar() const { return m_bar; }
    // The selected tab's blocks; none when the selection is no tab.
    VisualBlocksWidget* shown() const { return m_shown; }

private:
    void select(int tab);

    QList<Record> m_tabs;
    VisualBlockState& m_state;
    VisualView::Choose m_choose;
    QTabBar* m_bar;
    VisualBlocksWidget* m_shown = nullptr;
};
