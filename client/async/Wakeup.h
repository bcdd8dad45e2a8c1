#pragma once

#include <coroutine>
#include <utility>

// A one-shot signal for one waiting coroutine: `co_await wakeup.wait()` resumes on the first
// fire(); later fires do nothing. Keep it in a shared_ptr when timers or hooks may fire after
// the waiter is gone.
class Wakeup
{
public:
    Wakeup() = default;
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // Awaitables may be copied on their way to the coroutine, so the awaiter is only a pointer.
    struct Awaiter
    {
        Wakeup* wakeup;
        bool await_ready() const noexcept { return wakeup->m_fired; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { wakeup->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };

    Awaiter wait() { return Awaiter{this}; }

    void fire()
    {
        if (m_fired)
            return;
        m_fired = true;
        if (auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    bool fired() const { return m_fired; }

private:
    bool m_fired = false;
    std::coroutine_handle<> m_waiter;
};
