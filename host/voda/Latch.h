#pragma once

#include "client/async/Wakeup.h"

#include <QList>
#include <memory>
#include <qcorotask.h>

// A gate that opens once and lets every waiter through, those before and those after. Confined
// to one thread.
class Latch
{
public:
    QCoro::Task<void> wait()
    {
        if (m_open)
            co_return;
        auto wakeup = std::make_shared<Wakeup>();
        m_waiters.append(wakeup);
        co_await wakeup->wait();
    }

    void open()
    {
        m_open = true;
        for (const auto& waiter : std::exchange(m_waiters, {}))
            waiter->fire();
    }

    bool isOpen() const { return m_open; }

private:
    bool m_open = false;
    QList<std::shared_ptr<Wakeup>> m_waiters;
};
