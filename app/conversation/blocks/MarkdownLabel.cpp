/*
 * Converts inline markdown to HTML for a ProseText whose height follows the width it is given; the
 * unconverted text becomes its accessible name.
 */
#include "app/conversation/blocks/MarkdownLabel.h"

#include "app/conversation/markdown/InlineMarkdown.h"
#include "app/conversation/posts/ProseText.h"

ProseText* markdownLabel(const QString& text, QWidget* parent)
{
    auto* shown = new ProseText(InlineMarkdown::html(text), parent);
    shown->setObjectName(QString());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    shown->setSizePolicy(policy);
    shown->setAccessibleName(text);
    return shown;
}
