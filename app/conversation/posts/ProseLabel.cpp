#include "app/conversation/posts/ProseLabel.h"

#include "app/conversation/markdown/InlineMarkdown.h"

#include <QEvent>
#include <QTextDocument>
#include <utility>

ProseLabel::ProseLabel(const QString& html, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("post-prose"));
    InlineMarkdown::setUpLabel(*this);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setHtml(html);
}

void ProseLabel::setHtml(const QString& html)
{
    forgetMeasures();
    holdLayout();
    InlineMarkdown::showHtml(*this, html);
}

bool ProseLabel::event(QEvent* event)
{
    // Resized, even only in height, the label sets up its text's layout again.
    if (event->type() == QEvent::Resize)
        holdLayout();
    return QLabel::event(event);
}

void ProseLabel::holdLayout()
{
    // The label lays its document out again for a new text and for each setting it then restores;
    // a document without a page size lays nothing out until the label gives it its width again,
    // once.
    if (auto* document = findChild<QTextDocument*>())
        document->setPageSize({0, 0});
}

int ProseLabel::heightForWidth(int width) const
{
    if (m_last.width == width)
        return m_last.height;
    if (m_before.width == width) {
        std::swap(m_last, m_before);
        return m_last.height;
    }
    m_before = m_last;
    m_last = {width, QLabel::heightForWidth(width)};
    return m_last.height;
}

QSize ProseLabel::sizeHint() const
{
    if (m_last.width < 0)
        return {0, fontMetrics().lineSpacing()};
    return {m_last.width, m_last.height};
}

QSize ProseLabel::minimumSizeHint() const
{
    return {0, 0};
}

void ProseLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ContentsRectChange)
        forgetMeasures();
    QLabel::changeEvent(event);
}

void ProseLabel::forgetMeasures()
{
    m_last = {};
    m_before = {};
}
