/*
 * Builds one line naming a widget for a fault list, adding each part only where it exists.
 */
#include "tests/support/WidgetDescription.h"

#include <QWidget>

QString describedWidget(const QWidget& widget, const QString& text)
{
    QString line = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        line += QLatin1Char(' ') + widget.objectName();
    if (!text.isEmpty())
        line += QStringLiteral(" \"") + text.left(40) + QLatin1Char('"');
    // Where it is: the nearest ancestor with a name.
    for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget()) {
        // Names starting with "qt_" are Qt's own internals and would not help find the place, so
        // the walk goes on upwards.
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_"))) {
            line += QStringLiteral(" in ") + up->objectName();
            break;
        }
    }
    return line;
}
