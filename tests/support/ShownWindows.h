#pragma once

#include <QApplication>
#include <QList>
#include <QWidget>

// The windows of type `Window` shown now (menus, dialogs, sheets).
template <class Window> QList<Window*> shownWindows()
{
    QList<Window*> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(top); window && window->isVisible())
            shown.append(window);
    return shown;
}
