/*
 * Stacks the activity rows and the form in one column and wraps it for scrolling. The caller gets
 * the scrolling widget and adds its controls through `rows`, the layout installed on `form`.
 */
#include "app/kit/FormPage.h"

#include "app/kit/ActivityRows.h"
#include "app/kit/ScrollingPage.h"

#include <QVBoxLayout>

QWidget* formPage(ScreenActivity& activity, QWidget* form, QBoxLayout*& rows, FormHeight height)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new ActivityRows(activity));
    rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 0, 0, 0);
    if (height == FormHeight::filling) {
        column->addWidget(form, 1);
    } else {
        column->addWidget(form);
        column->addStretch(1);
    }
    return scrolling(page);
}
