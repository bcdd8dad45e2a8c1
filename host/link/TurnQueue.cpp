#include "host/link/TurnQueue.h"

#include "client/async/Wakeup.h"

QCoro::Task<void> TurnQueue::enter(std::shared_ptr<TurnQueue> queue)
{
    if (!queue->m_busy) {
        queue->m_busy = true;
        co_return;
    }
    const auto turn = std::make_shared<Wakeup>();
    queue->m_waiting.append(turn);
    // Whoever wakes us has passed the turn on without clearing m_busy.
    co_await turn->wait();
}

void TurnQueue::leave()
{
    if (m_waiting.isEmpty()) {
        m_busy = false;
        return;
    }
    m_waiting.takeFirst()->fire();
}
