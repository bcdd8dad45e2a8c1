#include "app/conversation/posts/AddedBlock.h"

#include <QLayout>
#include <QList>
#include <QWidget>

void showAddedBlock(QWidget& block)
{
    QWidget* parent = block.parentWidget();
    if (parent)
        block.setGeometry(0, parent->height(), parent->width(), 0);
    // The layouts that showing activates: those of the ancestors up to the first without one.
    QList<QLayout*> held;
    for (QWidget* above = parent; above && above->layout() && above->layout()->isEnabled();
         above = above->isWindow() ? nullptr : above->parentWidget()) {
        above->layout()->setEnabled(false);
        held.append(above->layout());
    }
    block.show();
    for (QLayout* layout : std::as_const(held))
        layout->setEnabled(true);
}
