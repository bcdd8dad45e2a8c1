#include "app/conversation/posts/AddedBlock.h"

#include <QWidget>

void showAddedBlock(QWidget& block)
{
    QWidget* parent = block.parentWidget();
    if (!parent) {
        block.show();
        return;
    }
    block.setGeometry(0, parent->height(), parent->width(), 0);
    QWidgetData& parentState = *qt_qwidget_data(parent);
    const bool parentShowing = parentState.in_show;
    parentState.in_show = true;
    block.show();
    parentState.in_show = parentShowing;
}
