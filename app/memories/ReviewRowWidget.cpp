/*
 * Lays out one question of the review queue with the memory it concerns and a button for each
 * answer the view offers. A click sends the chosen action and the item to the view's decideItem().
 * The row keeps no fields, as what a click needs is stored in its connection.
 */
#include "app/memories/ReviewRowWidget.h"

#include "app/memories/MemoriesLook.h"
#include "app/memories/MemoriesView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ReviewRowWidget::ReviewRowWidget(MemoriesView& view, const Record& item, int index, QWidget* parent)
    : QWidget(parent)
{
    // Items may come without an id of their own: they are named by their place in the queue.
    const QString name = QStringLiteral("memory-review-") + QString::number(index);
    // With index 2 the row is memory-review-2, and a button whose action is "keep" would be
    // memory-review-2-keep.
    setObjectName(name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(6);
    column->addWidget(MemoriesLook::headline(MemoriesView::question(item)));
    column->addWidget(
        MemoriesLook::plain(item.object(QStringLiteral("memory")).text(QStringLiteral("content"))));
    // An item about a single memory gives an empty text here and gets no second line.
    const QString other = item.object(QStringLiteral("other")).text(QStringLiteral("content"));
    if (!other.isEmpty())
        column->addWidget(MemoriesLook::secondary(other));
    auto* buttons = new QHBoxLayout;
    for (const MemoryAction::Choice& choice : MemoriesView::answers(item)) {
        auto* button = new QPushButton(choice.label);
        button->setObjectName(name + QLatin1Char('-') + choice.action);
        MemoriesView* shown = &view;
        // Action and item are copied into the handler because it runs after the constructor's
        // references may be gone. With the view as context, the connection ends when the view is
        // destroyed.
        connect(button, &QPushButton::clicked, &view,
                [shown, action = choice.action, item] { shown->decideItem(action, item); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
}
