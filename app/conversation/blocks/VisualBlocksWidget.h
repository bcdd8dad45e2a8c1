#pragma once

#include "app/conversation/blocks/VisualView.h"
#include "client/api/Record.h"

#include <QList>
#include <QWidget>

class VisualBlockWidget;

// A list of blocks drawn top to bottom. Drawn again with other blocks, each position keeps its
// widget and so its state.
class VisualBlocksWidget : public QWidget
{
    Q_OBJECT

public:
    VisualBlocksWidget(const QList<Record>& blocks, VisualView::Choose choose,
                       QWidget* parent = nullptr);

    void setBlocks(const QList<Record>& blocks);
    const QList<VisualBlockWidget*>& blocks() const { return m_blocks; }

private:
    VisualView::Choose m_choose;
    QList<VisualBlockWidget*> m_blocks;
};
