#pragma once

#include <QString>
#include <Qt>

class QWindow;

// A person's keystrokes, delivered to a window as the window system delivers them: to whatever
// has the focus there, through the window's shortcuts and Tab's focus chain.
namespace Keystrokes {

void press(QWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Each character of `text` (Latin-1) pressed in turn.
void type(QWindow& window, const QString& text);

} // namespace Keystrokes
