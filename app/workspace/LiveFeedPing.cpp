/*
 * Sleeps before each ping, so the first goes out one interval after the start. An exception from
 * the sleep just ends the loop, while one from the send closes the socket first.
 */
#include "app/workspace/LiveFeedPing.h"

#include "app/workspace/LiveFeedFrames.h"
#include "app/workspace/LiveFeedSocket.h"
#include "client/async/Clock.h"

QCoro::Task<void> LiveFeedPing::run(std::shared_ptr<LiveFeedSocket> socket, Clock& clock,
                                    Cancellation cancellation)
{
    while (!cancellation.isCancelled()) {
        try {
            co_await clock.sleep(interval, cancellation);
        } catch (...) {
            co_return;
        }
        if (cancellation.isCancelled())
            co_return;
        try {
            const QJsonObject ping = LiveFeedFrames::ping();
            co_await socket->send(ping);
        } catch (...) {
            // Wakes a reader waiting in receive(), which then throws LiveFeedBroken.
            socket->close();
            co_return;
        }
    }
}
