#pragma once

#include "app/conversation/blocks/VisualBlock.h"
#include "app/conversation/blocks/VisualBlockState.h"
#include "app/conversation/blocks/VisualView.h"

#include <QWidget>
#include <optional>

// One block of a visual, drawn by its type; a block of no known type takes no room. Its state
// outlives changes of the block's content.
class VisualBlockWidget : public QWidget
{
    Q_OBJECT

public:
    VisualBlockWidget(Record block, VisualView::Choose choose, QWidget* parent = nullptr);

    void setBlock(const Record& block);
    const Record& block() const { return m_block; }
    const VisualBlockState& state() const { return m_state; }
    // The drawing of the block's type, none for an unknown type.
    QWidget* content() const { return m_content; }

private:
    void build();
    QWidget* made();

    Record m_block;
    VisualView::Choose m_choose;
    VisualBlockState m_state;
    std::optional<VisualBlock::Type> m_type;
    QWidget* m_content = nullptr;
};
