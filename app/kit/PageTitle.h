#pragma once

#include <QEvent>
#include <QString>

class QWidget;

// A page's title names the sheet it is shown in: the desktop lists the sheet's window by it and
// a screen reader reads it as the dialog's name. A page keeps its title as its window title; a
// sheet opened without a title of its own takes the title of the innermost page it shows.
namespace PageTitle {

// Titles `page` and tells the sheet above it.
void set(QWidget& page, const QString& title);
// Tells the sheet above `area` that the page shown in it changed (one pushed, one left).
void changed(QWidget& area);
// The title of the innermost titled page shown within `area`, `area` itself included; empty when
// none has one. Windows inside `area` (a message box over a page) are not its pages.
QString shown(const QWidget& area);
// Sent to every widget above a page whose title, or whose being shown, changed.
QEvent::Type changedEvent();

} // namespace PageTitle
