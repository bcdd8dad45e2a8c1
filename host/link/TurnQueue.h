#pragma once

#include <QList>
#include <memory>
#include <qcorotask.h>

class Wakeup;

// Lets asynchronous steps that must not interleave (a change of the host state and its save)
// run one at a time, in order of arrival. Confined to one thread.
class TurnQueue
{
public:
    // Ends when the caller's turn has come; the caller then owes one leave().
    static QCoro::Task<void> enter(std::shared_ptr<TurnQueue> queue);
    // Hands the turn to the next caller waiting, if any.
    void leave();

private:
    bool m_busy = false;
    QList<std::shared_ptr<Wakeup>> m_waiting;
};
