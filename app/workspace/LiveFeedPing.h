#pragma once

#include "client/async/Cancellation.h"

#include <chrono>
#include <memory>
#include <qcorotask.h>

class Clock;
class LiveFeedSocket;

// Keeps one connection of the live feed alive with a ping frame every 20 s until cancelled. A
// ping that cannot be sent closes the connection, so that its reader fails and the loop
// reconnects.
struct LiveFeedPing
{
    static constexpr std::chrono::seconds interval{20};

    // Never throws.
    static QCoro::Task<void> run(std::shared_ptr<LiveFeedSocket> socket, Clock& clock,
                                 Cancellation cancellation);
};
