#include "app/conversation/posts/AddedBlock.h"

#include <QLayout>
#include <QWidget>

void showAddedBlock(QWidget& block, QLayout& column)
{
    const QWidget* parent = block.parentWidget();
    if (parent)
        block.setGeometry(0, parent->height(), parent->width(), 0);
    const bool enabled = column.isEnabled();
    column.setEnabled(false);
    block.show();
    column.setEnabled(enabled);
}
