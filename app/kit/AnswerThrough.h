#pragma once

#include <QAccessible>
#include <QString>

// Makes every widget of the class `Widget` (subclasses answer for themselves) tell assistive
// tools of itself through `Interface`, made from the widget; calling it once is enough, and
// again does nothing.
template <typename Widget, typename Interface> void answerThrough()
{
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString& className, QObject* object) -> QAccessibleInterface* {
                if (className == QLatin1String(Widget::staticMetaObject.className()) &&
                    object->isWidgetType())
                    return new Interface(static_cast<Widget*>(object));
                return nullptr;
            });
        return true;
    }();
    Q_UNUSED(installed);
}
