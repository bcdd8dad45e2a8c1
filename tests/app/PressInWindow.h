#pragma once

#include "tests/support/WaitUntil.h"
#include "tests/support/keys/Keystrokes.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

// A person's key in the window `inWindow` stands in, once that window has the focus, delivered
// as the window system delivers it.
inline void pressInWindow(QWidget& inWindow, Qt::Key key)
{
    QWidget* window = inWindow.window();
    ASSERT_TRUE(waitUntil([&] {
        window->activateWindow();
        return window->isActiveWindow();
    }));
    Keystrokes::press(*window->windowHandle(), key);
}
