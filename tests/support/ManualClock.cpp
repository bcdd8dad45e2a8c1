/*
 * Keeps time by hand: sleep files a Wakeup under its due time, and advance fires those due,
 * earliest first.
 */
#include "tests/support/ManualClock.h"

#include "client/async/Wakeup.h"

ManualClock::ManualClock(QDateTime wallStart) : m_wallStart(std::move(wallStart))
{}

QCoro::Task<void> ManualClock::sleep(std::chrono::milliseconds delay, Cancellation cancellation)
{
    cancellation.check();
    auto wake = std::make_shared<Wakeup>();
    m_sleepers.emplace(m_now + delay, std::make_pair(delay, wake));
    const CancelHook hook = cancellation.onCancel([wake] { wake->fire(); });
    co_await wake->wait();
    // Cancelling fires the same Wakeup as the clock does, so the token is asked again which it
    // was.
    cancellation.check();
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const auto target = m_now + by;
    while (!m_sleepers.empty() && m_sleepers.begin()->first <= target) {
        auto due = m_sleepers.begin();
        m_now = std::max(m_now, due->first);
        const auto wake = due->second.second;
        // Erased before firing, so that no iterator is held while woken code may change
        // m_sleepers.
        m_sleepers.erase(due);
        wake->fire();
    }
    m_now = target;
}

QList<std::chrono::milliseconds> ManualClock::pendingDelays() const
{
    QList<std::chrono::milliseconds> delays;
    for (const auto& [due, sleeper] : m_sleepers) {
        // A cancelled sleeper stays in the map until its due time passes.
        if (!sleeper.second->fired())
            delays.append(sleeper.first);
    }
    return delays;
}
