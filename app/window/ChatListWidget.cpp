#include "app/window/ChatListWidget.h"

#include <QKeyEvent>
#include <QResizeEvent>

ChatListWidget::ChatListWidget(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ChatListWidget::fitRows()
{
    int height = 2 * frameWidth();
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* listed = item(row);
        // No width of its own: a row is as wide as the list, whatever its title.
        const QSize fitted(0, itemWidget(listed)->sizeHint().height());
        if (listed->sizeHint() != fitted)
            listed->setSizeHint(fitted);
        height += fitted.height();
    }
    setFixedHeight(height);
}

void ChatListWidget::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // A list view lays its rows out again only when it grows in their direction; these rows
    // follow its width too (the sidebar's scroll bar coming and going).
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}

QItemSelectionModel::SelectionFlags ChatListWidget::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const
{
    // Moving the cursor by a key, or by typing a title's first letters, opens nothing.
    if (!event)
        return QItemSelectionModel::NoUpdate;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return QItemSelectionModel::NoUpdate;
    }
    return QListWidget::selectionCommand(index, event);
}
