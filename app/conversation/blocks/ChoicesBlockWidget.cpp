/*
 * Builds a column of an optional prompt and one left-aligned button per option, all in the
 * constructor. Each button carries its own copy of the callback and of its option, so a press
 * needs nothing from the block.
 */
#include "app/conversation/blocks/ChoicesBlockWidget.h"

#include "app/conversation/blocks/PlainLabel.h"
#include "app/kit/FormLook.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ChoicesBlockWidget::ChoicesBlockWidget(const Record& block, VisualView::Choose choose,
                                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("block-choices"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString prompt = block.text(QStringLiteral("prompt"));
    // An empty prompt gets no label, which would otherwise leave a gap above the buttons.
    if (!prompt.isEmpty())
        column->addWidget(plainLabel(prompt, font(), this));
    for (const QString& option : block.strings(QStringLiteral("options"))) {
        QPushButton* button = FormLook::button(QStringLiteral("choice"), option);
        button->setProperty("option", option);
        connect(button, &QPushButton::clicked, this, [choose, option] {
            // Without a callback the buttons still show, but a press does nothing.
            if (choose)
                choose(option);
        });
        column->addWidget(button, 0, Qt::AlignLeft);
    }
}
