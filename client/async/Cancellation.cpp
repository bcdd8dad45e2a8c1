/*
 * Keeps a cancel flag and a list of hooks in one state that copies of a Cancellation share. The
 * first cancel() sets the flag and runs the hooks; a CancelHook holds the state weakly and removes
 * its hook by id when it goes away, if the state is still there.
 */
#include "client/async/Cancellation.h"

#include "client/async/Cancelled.h"

#include <QMap>

struct Cancellation::State
{
    bool cancelled = false;
    quint64 nextHook = 1;
    QMap<quint64, std::function<void()>> hooks;
};

Cancellation::Cancellation() : d(std::make_shared<State>())
{}

void Cancellation::cancel() const
{
    if (d->cancelled)
        return;
    // Set before the hooks run, so that a coroutine resumed by one sees the cancellation in
    // check() and a nested cancel() returns at once.
    d->cancelled = true;
    // A hook may resume a coroutine that drops its own hook, so run a copy.
    const auto hooks = std::exchange(d->hooks, {});
    // A hook whose guard goes away during this loop still runs from the copy, so it must own
    // whatever it touches.
    for (const auto& hook : hooks)
        hook();
}

bool Cancellation::isCancelled() const
{
    return d->cancelled;
}

void Cancellation::check() const
{
    if (d->cancelled)
        throw Cancelled();
}

CancelHook Cancellation::onCancel(std::function<void()> hook) const
{
    if (d->cancelled) {
        hook();
        // The hook has already run, so this guard has nothing to remove; ids handed out start at
        // 1.
        return CancelHook({}, 0);
    }
    const quint64 id = d->nextHook++;
    d->hooks.insert(id, std::move(hook));
    return CancelHook(d, id);
}

CancelHook::CancelHook(CancelHook&& other) noexcept
    : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0))
{}

CancelHook::~CancelHook()
{
    if (auto state = m_state.lock())
        state->hooks.remove(m_id);
}
