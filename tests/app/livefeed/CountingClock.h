#pragma once

#include "client/async/Cancelled.h"
#include "tests/support/ManualClock.h"

#include <QHash>

// The test's manual clock, also counting the sleeps that ended by cancellation, by length. The
// feed's 20 s ping wait is cancelled whenever a connection ends, which tells a failed attempt's
// 20 s back-off apart from the ping wait of the attempt before it.
class CountingClock final : public Clock
{
public:
    explicit CountingClock(ManualClock& clock) : m_clock(clock) {}

    std::chrono::milliseconds now() const override { return m_clock.now(); }
    QDateTime wallTime() const override { return m_clock.wallTime(); }
    QCoro::Task<void> sleep(std::chrono::milliseconds delay, Cancellation cancellation) override
    {
        try {
            co_await m_clock.sleep(delay, std::move(cancellation));
        } catch (const Cancelled&) {
            ++m_cancelled[delay.count()];
            throw;
        }
    }

    int cancelled(std::chrono::milliseconds delay) const
    {
        return m_cancelled.value(delay.count());
    }

private:
    ManualClock& m_clock;
    QHash<qint64, int> m_cancelled;
};
