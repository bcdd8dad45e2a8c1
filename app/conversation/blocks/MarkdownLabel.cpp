#include "app/conversation/blocks/MarkdownLabel.h"

#include "app/conversation/markdown/InlineMarkdown.h"

#include <QLabel>

QLabel* markdownLabel(const QString& text, QWidget* parent)
{
    QLabel* label = InlineMarkdown::label(text, parent);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    label->setAccessibleName(text);
    return label;
}
