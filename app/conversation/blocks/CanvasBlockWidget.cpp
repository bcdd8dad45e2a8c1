/*
 * Stacks an optional title over the widget that the engine supplies for the block's HTML. That
 * widget is made once, in the constructor; setBlock() changes only the title and height, and also
 * does their first filling.
 */
#include "app/conversation/blocks/CanvasBlockWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/CanvasPage.h"
#include "app/conversation/blocks/PlainLabel.h"
#include "app/kit/EngineScreens.h"

#include <QLabel>
#include <QVBoxLayout>

// m_page is derived from m_shown, so m_shown has to stay declared before it. inherits() compares
// class names, and m_page stays null when some other widget was supplied.
CanvasBlockWidget::CanvasBlockWidget(const Record& block, QWidget* parent)
    : QWidget(parent), m_title(plainLabel({}, BlockFonts::subheadline(), this)),
      m_shown(EngineScreens::canvasPage(block.text(QStringLiteral("html")), this)),
      m_page(m_shown->inherits("CanvasPageWidget") ? m_shown : nullptr)
{
    setObjectName(QStringLiteral("block-canvas"));
    m_title->setObjectName(QStringLiteral("canvas-title"));
    if (m_page)
        m_page->setObjectName(QStringLiteral("canvas-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_title);
    column->addWidget(m_shown);
    setBlock(block);
}

void CanvasBlockWidget::setBlock(const Record& block)
{
    const QString title = block.text(QStringLiteral("title"));
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    // The height is set on whichever widget is shown, so a line standing in for the page takes the
    // same space.
    m_shown->setFixedHeight(CanvasPage::height(block));
}
