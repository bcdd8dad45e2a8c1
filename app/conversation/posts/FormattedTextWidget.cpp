#include "app/conversation/posts/FormattedTextWidget.h"

#include "app/conversation/posts/CodeBlock.h"
#include "app/conversation/posts/FormattedText.h"
#include "app/conversation/posts/InlineMarkdown.h"
#include "app/kit/Palette.h"

#include <QLabel>

namespace {

QLabel* prose(const QString& markdown)
{
    // pre-wrap keeps runs of spaces and tabs as typed while long lines still wrap.
    auto* label = new QLabel(QLatin1String("<div style=\"white-space: pre-wrap\">") +
                             InlineMarkdown::html(markdown) + QLatin1String("</div>"));
    label->setObjectName(QStringLiteral("post-prose"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    InlineMarkdown::guardLinks(*label);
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
