#include "app/conversation/posts/CodeBlock.h"

#include "app/conversation/posts/CodeText.h"

#include <QFontDatabase>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

CodeBlock::CodeBlock(const QString& code, QWidget* parent) : RoundedPanel(12, 0.5, parent)
{
    m_text = new CodeText(QString());
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setContentsMargins(12, 12, 12, 12);
    m_text->setCode(code);

    m_scroller = new QScrollArea;
    m_scroller->setObjectName(QStringLiteral("post-code"));
    // A Tab stop so that wide code scrolls by the arrow keys.
    m_scroller->setAccessibleName(QStringLiteral("Code"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidget(m_text);
    // A scroll area fills its widget with the window's colour: the text is drawn on the box's
    // tint instead, whatever the scheme.
    m_text->setAutoFillBackground(false);
    m_scroller->setWidgetResizable(false);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_text->adjustSize();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroller);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CodeBlock::setCode(const QString& code)
{
    if (m_text->code() == code)
        return;
    m_text->setCode(code);
    // Nothing is resized now: the block takes its new height when its column is laid out, and
    // the text its new size on the next turn of the loop. A block resized at once, as a post
    // streams in, would mark its place for painting before the list moves the view, which could
    // then not copy the rows above but would paint them all again.
    updateGeometry();
    if (!std::exchange(m_fitQueued, true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_fitQueued = false;
                m_text->adjustSize();
            },
            Qt::QueuedConnection);
}

QSize CodeBlock::sizeHint() const
{
    return {RoundedPanel::sizeHint().width(), fittedHeight()};
}

QSize CodeBlock::minimumSizeHint() const
{
    return {RoundedPanel::minimumSizeHint().width(), fittedHeight()};
}

void CodeBlock::resizeEvent(QResizeEvent* event)
{
    RoundedPanel::resizeEvent(event);
    // Whether the lines scroll, and so whether the bar takes room, depends on the width.
    if (fittedHeight() != height())
        updateGeometry();
}

// All lines are shown: the block is as high as its text, plus the scroll bar when lines are
// wider than the block.
int CodeBlock::fittedHeight() const
{
    const QSize text = m_text->sizeHint();
    const bool scrolls = text.width() > width();
    const int bar = scrolls ? m_scroller->horizontalScrollBar()->sizeHint().height() : 0;
    return text.height() + bar;
}
