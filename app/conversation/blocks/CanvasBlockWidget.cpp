#include "app/conversation/blocks/CanvasBlockWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/CanvasPage.h"
#include "app/conversation/blocks/CanvasPageWidget.h"
#include "app/conversation/blocks/PlainLabel.h"

#include <QLabel>
#include <QVBoxLayout>

CanvasBlockWidget::CanvasBlockWidget(const Record& block, QWidget* parent)
    : QWidget(parent), m_title(plainLabel({}, BlockFonts::subheadline(), this)),
      m_page(new CanvasPageWidget(block.text(QStringLiteral("html")), this))
{
    setObjectName(QStringLiteral("block-canvas"));
    m_title->setObjectName(QStringLiteral("canvas-title"));
    m_page->setObjectName(QStringLiteral("canvas-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_title);
    column->addWidget(m_page);
    setBlock(block);
}

void CanvasBlockWidget::setBlock(const Record& block)
{
    const QString title = block.text(QStringLiteral("title"));
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_page->setFixedHeight(CanvasPage::height(block));
}
