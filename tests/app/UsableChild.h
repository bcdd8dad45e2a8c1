#pragma once

#include "tests/support/WaitUntil.h"

#include <QString>
#include <QWidget>

// The named child once a person could use it: shown and enabled. Null if it never is.
template <class T> T* usableChild(QWidget* in, const QString& name)
{
    T* found = nullptr;
    waitUntil([&] {
        found = in->findChild<T*>(name);
        return found && found->isVisible() && found->isEnabled();
    });
    return found;
}
