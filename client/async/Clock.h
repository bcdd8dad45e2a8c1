#pragma once

#include "client/async/Cancellation.h"

#include <QDateTime>
#include <chrono>
#include <qcorotask.h>

// Time as the client sees it: injected so that tests run long delays in virtual time.
class Clock
{
public:
    virtual ~Clock() = default;

    // Monotonic time since an arbitrary start.
    virtual std::chrono::milliseconds now() const = 0;
    virtual QDateTime wallTime() const = 0;
    // Ends after `delay`, or at once with Cancelled when `cancellation` fires.
    virtual QCoro::Task<void> sleep(std::chrono::milliseconds delay,
                                    Cancellation cancellation = {}) = 0;

    // The real clock, for production code.
    static Clock& system();
};
