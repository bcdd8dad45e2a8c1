/*
 * Builds small widgets for the keys pages and moves through a stack of pages. push() wraps a page
 * in a holder with its own bar and back button, and that button calls pop(), which takes the
 * topmost holder off again.
 */
#include "app/keys/KeysLook.h"

#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/SelectableText.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

namespace KeysLook {

QLabel* title(const QString& text)
{
    QLabel* label = FormLook::plain(text);
    label->setFont(Look::scaled(label->font(), 1.2, QFont::Bold));
    return label;
}

QWidget* labeled(const QString& label, const QString& value)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(FormLook::plain(label));
    line->addStretch(1);
    SelectableText* shown = FormLook::selectable(value);
    Look::makeSecondary(*shown);
    line->addWidget(shown);
    return row;
}

void push(QStackedWidget* stack, QWidget* page, const QString& back, const QString& title)
{
    auto* holder = new QWidget;
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("keys-back"));
    button->setText(back);
    button->setIcon(symbol(QStringLiteral("chevron.left")));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // With the stack as context object the connection ends when the stack is deleted, so the
    // lambda never gets a dangling pointer.
    QObject::connect(button, &QToolButton::clicked, stack, [stack] { pop(stack); });
    QLabel* heading = FormLook::plain(title);
    heading->setWordWrap(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(button);
    bar->addStretch(1);
    bar->addWidget(heading);
    bar->addStretch(1);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bar);
    column->addWidget(page, 1);
    stack->addWidget(holder);
    stack->setCurrentWidget(holder);
}

void pop(QStackedWidget* stack)
{
    // The first page always stays: from three pages, two pops lead back to it and a third does
    // nothing.
    if (stack->count() <= 1)
        return;
    QWidget* top = stack->widget(stack->count() - 1);
    stack->removeWidget(top);
    // removeWidget() does not delete the holder. Deletion has to wait, because the back button
    // whose click is being handled sits inside it.
    top->deleteLater();
}

} // namespace KeysLook
