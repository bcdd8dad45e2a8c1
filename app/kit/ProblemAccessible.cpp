/*
 * Gives the problem's sentence as its name unless an accessible name was set; the cast requires
 * the widget to be a Problem.
 */
#include "app/kit/ProblemAccessible.h"

#include "app/kit/Problem.h"

ProblemAccessible::ProblemAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::AlertMessage)
{}

QString ProblemAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<const Problem*>(widget())->text();
    return QAccessibleWidget::text(kind);
}
