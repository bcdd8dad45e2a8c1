#pragma once

#include <Qt>

class QString;
class QWidget;

// Keys as a person presses them (Keystrokes), to whichever window has the keyboard now: an open
// menu, else the active window.
namespace Keys {

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types plain ASCII text one key at a time.
void type(const QString& text);
// Makes `window` the active window, as a click on its title would, and waits until it is.
bool activate(QWidget& window);
QWidget* focused();

} // namespace Keys
