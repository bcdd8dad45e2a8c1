#pragma once

#include <Qt>
#include <string>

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
// The object name of what has the focus (its class where it has none), for messages.
std::string focusedName();
// Presses Tab (or Shift+Tab, `back`) until the control named `name` has the focus, as a person
// tabs through a window; whether it got there within `presses`.
bool moveTo(const std::string& name, bool back = false, int presses = 40);

} // namespace Keys
