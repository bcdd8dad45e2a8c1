/*
 * Holds one block's record together with its state and the widget that draws it. setBlock either
 * passes a new record to the present drawing or has build replace it, and build asks made for the
 * widget that fits the type. The state belongs to this object and is not reset by a rebuild, so a
 * quiz whose wording changes keeps its answers.
 */
#include "app/conversation/blocks/VisualBlockWidget.h"

#include "app/conversation/blocks/CalloutBlockWidget.h"
#include "app/conversation/blocks/CanvasBlockWidget.h"
#include "app/conversation/blocks/ChoicesBlockWidget.h"
#include "app/conversation/blocks/ColumnsBlockWidget.h"
#include "app/conversation/blocks/CopyBlockWidget.h"
#include "app/conversation/blocks/InputBlockWidget.h"
#include "app/conversation/blocks/MarkdownLabel.h"
#include "app/conversation/blocks/QuizBlockWidget.h"
#include "app/conversation/blocks/StatsBlockWidget.h"
#include "app/conversation/blocks/StepsBlockWidget.h"
#include "app/conversation/blocks/TableBlockWidget.h"
#include "app/conversation/blocks/TabsBlockWidget.h"
#include "app/conversation/posts/ProseText.h"
#include "app/kit/EngineScreens.h"

#include <QVBoxLayout>

VisualBlockWidget::VisualBlockWidget(Record block, VisualView::Choose choose, QWidget* parent)
    : QWidget(parent), m_block(std::move(block)), m_choose(std::move(choose))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void VisualBlockWidget::setBlock(const Record& block)
{
    // An equal record leaves the drawing alone, so setting the same blocks again costs no rebuild.
    if (block == m_block)
        return;
    // m_type still describes the present drawing at this point and changes only in build, which
    // makes the comparison below possible. m_block has to be replaced before build, which reads
    // it.
    const std::optional<VisualBlock::Type> type = VisualBlock::type(block);
    m_block = block;
    if (type == m_type) {
        // These hold blocks or a page of their own, which must not start afresh.
        if (auto* tabs = qobject_cast<TabsBlockWidget*>(m_content))
            return tabs->setBlock(block);
        if (auto* columns = qobject_cast<ColumnsBlockWidget*>(m_content))
            return columns->setBlock(block);
        if (auto* canvas = qobject_cast<CanvasBlockWidget*>(m_content))
            return canvas->setBlock(block);
    }
    build();
}

void VisualBlockWidget::build()
{
    // Deleting the old drawing also takes it out of the layout. At the first call the pointer is
    // null and this does nothing.
    delete m_content;
    m_type = VisualBlock::type(m_block);
    m_content = made();
    // A hidden widget gets neither room nor spacing in the parent's layout. A later block of a
    // known type makes it visible again.
    setVisible(m_content != nullptr);
    if (m_content)
        layout()->addWidget(m_content);
}

// The result is null for an unknown type; otherwise this widget is passed as the parent. A new
// Type value needs a case here as well as an entry in VisualBlock::type, or its blocks stay
// hidden.
QWidget* VisualBlockWidget::made()
{
    if (!m_type)
        return nullptr;
    switch (*m_type) {
    case VisualBlock::Type::Text: {
        ProseText* text = markdownLabel(m_block.text(QStringLiteral("text")), this);
        text->setObjectName(QStringLiteral("block-text"));
        return text;
    }
    case VisualBlock::Type::Callout:
        return new CalloutBlockWidget(m_block, this);
    case VisualBlock::Type::Stats:
        return new StatsBlockWidget(m_block, this);
    case VisualBlock::Type::Table:
        return new TableBlockWidget(m_block, this);
    case VisualBlock::Type::Chart:
        return EngineScreens::chart(m_block, this);
    case VisualBlock::Type::Steps:
        return new StepsBlockWidget(m_block, this);
    // Tabs, inputs and quizzes keep a reference to m_state and write to it directly, which is how
    // their values survive being built again.
    case VisualBlock::Type::Tabs:
        return new TabsBlockWidget(m_block, m_state, m_choose, this);
    case VisualBlock::Type::Columns:
        return new ColumnsBlockWidget(m_block, m_choose, this);
    case VisualBlock::Type::Input:
        return new InputBlockWidget(m_block, m_state, this);
    case VisualBlock::Type::Choices:
        return new ChoicesBlockWidget(m_block, m_choose, this);
    case VisualBlock::Type::Copy:
        return new CopyBlockWidget(m_block, m_state, this);
    case VisualBlock::Type::Quiz:
        return new QuizBlockWidget(m_block, m_state, this);
    case VisualBlock::Type::Canvas:
        return new CanvasBlockWidget(m_block, this);
    }
    return nullptr;
}
