/*
 * Builds a callout from its block in one go: a box in a faint shade of its tone, with an optional
 * title above Markdown text. The record is read only during construction, so a changed block needs
 * a new widget.
 */
#include "app/conversation/blocks/CalloutBlockWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/MarkdownLabel.h"
#include "app/conversation/blocks/PlainLabel.h"
#include "app/conversation/blocks/VisualBlock.h"
#include "app/conversation/posts/ProseText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QColor tinted(const Record& block)
{
    QColor colour = VisualBlock::tone(block.text(QStringLiteral("tone")));
    // At 15 percent opacity the background shows through, which leaves the tone as a tint behind
    // the text.
    colour.setAlphaF(0.15f);
    return colour;
}

} // namespace

CalloutBlockWidget::CalloutBlockWidget(const Record& block, QWidget* parent)
    : RoundedFill(tinted(block), 10, parent)
{
    setObjectName(QStringLiteral("block-callout"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);
    const QString title = block.text(QStringLiteral("title"));
    // Without a title no label is added at all; an empty one would still take up a line and the
    // spacing above the text.
    if (!title.isEmpty()) {
        layout->addWidget(plainLabel(title, BlockFonts::subheadline(), this));
    }
    layout->addWidget(markdownLabel(block.text(QStringLiteral("text")), this));
}
