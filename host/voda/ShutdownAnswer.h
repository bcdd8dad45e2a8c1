#pragma once

#include "client/async/Cancellation.h"
#include "client/async/Clock.h"
#include "host/voda/Latch.h"

#include <chrono>
#include <memory>
#include <qcorotask.h>

// A shutdown's one answer: the first to give it wins, and a time-out gives false.
struct ShutdownAnswer
{
    Latch given;
    bool clean = false;
    Cancellation timer;

    void give(bool value)
    {
        if (given.isOpen())
            return;
        clean = value;
        timer.cancel();
        given.open();
    }

    // Gives false once `timeout` has passed on `clock`, unless an answer came first.
    static QCoro::Task<void> expire(Clock& clock, std::chrono::milliseconds timeout,
                                    std::shared_ptr<ShutdownAnswer> answer)
    {
        co_await clock.sleep(timeout, answer->timer);
        answer->give(false);
    }
};
