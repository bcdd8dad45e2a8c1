/*
 * Builds a word-wrapping ClampedLabel; callers that want a single line turn the wrapping off again
 * afterwards.
 */
#include "app/conversation/blocks/PlainLabel.h"

#include "app/kit/ClampedLabel.h"

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new ClampedLabel(ClampedLabel::unlimited, false, parent);
    label->setWordWrap(true);
    label->setText(text);
    label->setFont(font);
    return label;
}
