#pragma once

#include <functional>
#include <memory>

#include <QtGlobal>

class CancelHook;

// A shared cancel flag for one task. Whoever runs the task checks it after every co_await;
// whoever waits on something (a reply, a sleep) registers a hook that ends the wait at once.
// Confined to the thread that made it.
class Cancellation
{
public:
    Cancellation();

    void cancel() const;
    bool isCancelled() const;
    // Throws Cancelled once cancelled.
    void check() const;

    // Runs `hook` when the task is cancelled (at once if it already is) until the returned
    // guard goes away.
    [[nodiscard]] CancelHook onCancel(std::function<void()> hook) const;

private:
    friend class CancelHook;
    struct State;
    std::shared_ptr<State> d;
};

class CancelHook
{
public:
    CancelHook(CancelHook&& other) noexcept;
    CancelHook& operator=(CancelHook&&) = delete;
    CancelHook(const CancelHook&) = delete;
    ~CancelHook();

private:
    friend class Cancellation;
    CancelHook(std::weak_ptr<Cancellation::State> state, quint64 id)
        : m_state(std::move(state)), m_id(id)
    {}
    std::weak_ptr<Cancellation::State> m_state;
    quint64 m_id = 0;
};
