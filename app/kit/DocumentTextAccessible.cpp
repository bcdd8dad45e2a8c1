/*
 * Gives assistive tools the widget's whole text as its name while no accessible name is set.
 */
#include "app/kit/DocumentTextAccessible.h"

#include "app/kit/DocumentText.h"

// `widget` must be a DocumentText: text() casts it without a check.
DocumentTextAccessible::DocumentTextAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::StaticText)
{}

QString DocumentTextAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<const DocumentText*>(widget())->plainText();
    return QAccessibleWidget::text(kind);
}
