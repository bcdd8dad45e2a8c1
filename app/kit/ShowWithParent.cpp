/*
 * Marks the parent as being inside its own show while the child is shown, then restores the
 * earlier mark, which may already have been set.
 */
#include "app/kit/ShowWithParent.h"

#include <QWidget>

void showWithParent(QWidget& child)
{
    QWidget* parent = child.parentWidget();
    if (!parent) {
        child.show();
        return;
    }
    QWidgetData& parentState = *qt_qwidget_data(parent);
    const bool parentShowing = parentState.in_show;
    parentState.in_show = true;
    child.show();
    parentState.in_show = parentShowing;
}
