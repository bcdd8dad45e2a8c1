#pragma once

#include <QListWidget>

// The sidebar's list of chats, walked with the keyboard: the arrow, page and home keys move the
// cursor without opening the chat under it, so a person can reach any row; Space, Return or a
// click opens the row (selects it). The list is as tall as its rows, for the sidebar scrolls it
// with the rest of its entries.
class ChatListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit ChatListWidget(QWidget* parent);

    // Sets every row's height from its row widget and the list's height from its rows.
    void fitRows();

protected:
    void resizeEvent(QResizeEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
};
