#include "app/conversation/posts/FormattedTextWidget.h"

#include "app/conversation/markdown/InlineMarkdown.h"
#include "app/conversation/posts/CodeBlock.h"
#include "app/conversation/posts/FormattedText.h"
#include "app/kit/Palette.h"

#include <QLabel>

namespace {

QLabel* prose(const QString& markdown)
{
    QLabel* label = InlineMarkdown::label(markdown);
    label->setObjectName(QStringLiteral("post-prose"));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

QList<QWidget*> FormattedTextWidget::widgets(const QString& text, bool red)
{
    QList<QWidget*> drawn;
    for (const FormattedText::Segment& segment : FormattedText::segments(text)) {
        QWidget* widget =
            segment.code ? static_cast<QWidget*>(new CodeBlock(segment.text)) : prose(segment.text);
        if (red)
            widget->setPalette(Palette::tinted(widget->palette(), Palette::failure()));
        drawn.append(widget);
    }
    return drawn;
}
