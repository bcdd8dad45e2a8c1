/*
 * Shows a block's text with a button that copies it. The copied flag lives in the VisualBlockState
 * passed in, not in the widget, so a widget built again on the same state starts out reading
 * "Copied". The state is held by reference and must outlive the widget.
 */
#include "app/conversation/blocks/CopyBlockWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/kit/FormLook.h"
#include "app/kit/PlainButton.h"
#include "app/kit/Symbol.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QVBoxLayout>

CopyBlockWidget::CopyBlockWidget(const Record& block, VisualBlockState& state, QWidget* parent)
    : QWidget(parent), m_block(block), m_state(state), m_button(new PlainButton(QString(), this))
{
    setObjectName(QStringLiteral("block-copy"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    SelectableText* text = FormLook::selectable(block.text(QStringLiteral("text")));
    text->setObjectName(QStringLiteral("copy-text"));
    text->setFont(BlockFonts::monospaced());
    column->addWidget(text);
    m_button->setObjectName(QStringLiteral("copy-button"));
    m_button->setIcon(symbol(QStringLiteral("doc.on.doc")));
    m_button->setProperty("symbol", QStringLiteral("doc.on.doc"));
    connect(m_button, &QPushButton::clicked, this, &CopyBlockWidget::copy);
    column->addWidget(m_button, 0, Qt::AlignLeft);
    showLabel();
}

void CopyBlockWidget::copy()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The text comes from the block, not from the text widget, so a partial selection there makes
    // no difference.
    clipboard->setText(m_block.text(QStringLiteral("text")));
    m_state.copied = true;
    showLabel();
}

void CopyBlockWidget::showLabel()
{
    // Once the flag is set it wins over the block's own label; nothing in this class clears it.
    const QString label = m_state.copied
                              ? QStringLiteral("Copied")
                              : m_block.text(QStringLiteral("label"), QStringLiteral("Copy"));
    m_button->setText(FormLook::asWritten(label));
}
