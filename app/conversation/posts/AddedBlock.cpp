/*
 * Sets the block at its parent's foot, full width, no height, before showing it.
 */
#include "app/conversation/posts/AddedBlock.h"

#include "app/kit/ShowWithParent.h"

#include <QWidget>

void showAddedBlock(QWidget& block)
{
    if (QWidget* parent = block.parentWidget())
        block.setGeometry(0, parent->height(), parent->width(), 0);
    showWithParent(block);
}
