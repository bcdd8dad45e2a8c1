#include "app/conversation/posts/CodeBlock.h"

#include <QFontDatabase>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

CodeBlock::CodeBlock(const QString& code, QWidget* parent) : RoundedPanel(12, 0.5, parent)
{
    m_label = new QLabel(code);
    m_label->setObjectName(QStringLiteral("post-code-text"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(false);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_label->setContentsMargins(12, 12, 12, 12);
    m_label->setAutoFillBackground(false);

    m_scroller = new QScrollArea;
    m_scroller->setObjectName(QStringLiteral("post-code"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidget(m_label);
    m_scroller->setWidgetResizable(false);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_label->adjustSize();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroller);
    fitHeight();
}

void CodeBlock::setCode(const QString& code)
{
    if (m_label->text() == code)
        return;
    m_label->setText(code);
    m_label->adjustSize();
    fitHeight();
}

void CodeBlock::resizeEvent(QResizeEvent* event)
{
    RoundedPanel::resizeEvent(event);
    fitHeight();
}

// All lines are shown: the block is as high as its text, plus the scroll bar when lines are
// wider than the block.
void CodeBlock::fitHeight()
{
    const bool scrolls = m_label->width() > width();
    const int bar = scrolls ? m_scroller->horizontalScrollBar()->sizeHint().height() : 0;
    setFixedHeight(m_label->sizeHint().height() + bar);
}
