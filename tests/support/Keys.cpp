/*
 * Sends keys to the window that has the keyboard and reports where the focus is. press() and
 * type() look up the target anew on each call, send through Keystrokes, then process pending
 * events, so that the focus can be read right after; moveTo() relies on this.
 */
#include "tests/support/Keys.h"

#include "tests/support/WaitUntil.h"
#include "tests/support/keys/Keystrokes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace Keys {

namespace {

// Where a keyboard's keys go: an open menu, else the active window.
QWindow* target()
{
    // An open menu takes the keys even while another window is active, so it is asked first.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    if (QWidget* active = QApplication::activeWindow())
        return active->windowHandle();
    return QGuiApplication::focusWindow();
}

} // namespace

void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (QWindow* window = target())
        Keystrokes::press(*window, key, modifiers);
    QApplication::processEvents();
}

void type(const QString& text)
{
    if (QWindow* window = target())
        Keystrokes::type(*window, text);
    QApplication::processEvents();
}

bool activate(QWidget& window)
{
    window.activateWindow();
    return waitUntil([&] { return QApplication::activeWindow() == window.window(); });
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

std::string focusedName()
{
    QWidget* widget = focused();
    if (!widget)
        return "(nothing)";
    const QString name = widget->objectName();
    return (name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name)
        .toStdString();
}

bool moveTo(const std::string& name, bool back, int presses)
{
    // Focus is checked before each press, so a control that already has it needs none. The loop
    // variable hides press(), hence the Keys:: prefix.
    for (int press = 0; press < presses && focusedName() != name; ++press)
        Keys::press(back ? Qt::Key_Backtab : Qt::Key_Tab,
                    back ? Qt::ShiftModifier : Qt::NoModifier);
    return focusedName() == name;
}

} // namespace Keys
