#include "app/keys/KeysLook.h"

#include "app/kit/ActivityRows.h"
#include "app/kit/Look.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

namespace KeysLook {

QGroupBox* section(const QString& header, QBoxLayout*& rows)
{
    auto* box = new QGroupBox(header);
    rows = new QVBoxLayout(box);
    return box;
}

QLabel* plain(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

QLabel* secondary(const QString& text)
{
    QLabel* label = plain(text);
    Look::makeSecondary(*label);
    return label;
}

QLabel* title(const QString& text)
{
    QLabel* label = plain(text);
    label->setFont(Look::scaled(label->font(), 1.2, QFont::Bold));
    return label;
}

QLabel* caption(const QString& text)
{
    QLabel* label = secondary(text);
    label->setFont(Look::scaled(label->font(), 0.85));
    return label;
}

QLabel* orange(const QString& text)
{
    QLabel* label = plain(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xff, 0x95, 0x00));
    label->setPalette(palette);
    return label;
}

QWidget* labeled(const QString& label, const QString& value)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(plain(label));
    line->addStretch(1);
    QLabel* shown = secondary(value);
    shown->setWordWrap(false);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(shown);
    return row;
}

QWidget* formPage(ScreenActivity& activity, QWidget* form, QBoxLayout*& rows)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new ActivityRows(activity));
    rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(form, 1);
    return scrolling(page);
}

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->layout())
            clear(item->layout());
        delete item->widget();
        delete item;
    }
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
    QObject::connect(button, &QToolButton::clicked, stack, [stack] { pop(stack); });
    QLabel* heading = plain(title);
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
    if (stack->count() <= 1)
        return;
    QWidget* top = stack->widget(stack->count() - 1);
    stack->removeWidget(top);
    top->deleteLater();
}

} // namespace KeysLook
