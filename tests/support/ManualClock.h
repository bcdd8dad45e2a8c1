#pragma once

#include "client/async/Clock.h"

#include <QDateTime>
#include <map>
#include <memory>

class Wakeup;

// A clock that moves only when the test says so; sleepers wake in order of their due time.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime wallStart = QDateTime::fromSecsSinceEpoch(1'800'000'000,
                                                                             Qt::UTC));

    std::chrono::milliseconds now() const override { return m_now; }
    QDateTime wallTime() const override { return m_wallStart.addMSecs(m_now.count()); }
    QCoro::Task<void> sleep(std::chrono::milliseconds delay,
                            Cancellation cancellation = {}) override;

    // Moves time forward, waking every sleeper that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // The delays of the sleepers still waiting, in the order they will wake.
    QList<std::chrono::milliseconds> pendingDelays() const;

private:
    std::chrono::milliseconds m_now{0};
    QDateTime m_wallStart;
    std::multimap<std::chrono::milliseconds,
                  std::pair<std::chrono::milliseconds, std::shared_ptr<Wakeup>>>
        m_sleepers;
};
