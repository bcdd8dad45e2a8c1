#pragma once

#include "tests/support/WaitUntil.h"
#include "tests/wayland/Compositor.h"
#include "tests/wayland/Seat.h"

#include <gmock/gmock.h>

// Fails the test at once, saying why, when it is not on the compositor of its run or has no
// seat there.
inline void expectCompositor(const Seat& seat)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        << "not on a compositor: run through tests/support/with-sway";
    ASSERT_TRUE(seat.ready()) << seat.error().toStdString();
}
