/*
 * Strings operations into a queue of links: run() puts a new link at the end, and a detached
 * coroutine waits for the link before it, runs the operation and then fires its own link to let
 * the following one go.
 */
#include "client/async/SerialChain.h"

#include "client/async/TaskSlot.h"
#include "client/async/Wakeup.h"

struct SerialChain::Link
{
    // One for the next link, one for whoever queued this one.
    Wakeup next;
    Wakeup caller;
};

namespace {

template <typename Link>
QCoro::Task<void> runAfter(std::shared_ptr<Link> previous, std::shared_ptr<Link> link,
                           std::function<QCoro::Task<void>()> operation)
{
    if (previous)
        co_await previous->next.wait();
    // Fires from a destructor, so that an operation that throws still releases its caller and the
    // next link.
    struct Finish
    {
        Link& link;
        ~Finish()
        {
            link.caller.fire();
            link.next.fire();
        }
    } finish{*link};
    co_await operation();
}

} // namespace

// An operation must not await run() on its own chain: it would wait for a link that fires only
// when it has ended itself.
QCoro::Task<void> SerialChain::run(std::function<QCoro::Task<void>()> operation)
{
    auto link = std::make_shared<Link>();
    std::shared_ptr<Link> previous = std::exchange(m_last, link);
    runDetached(runAfter(std::move(previous), link, std::move(operation)), m_what);
    // Ends normally even when the operation failed. If it finished before this line, the wakeup
    // has already fired and the wait passes at once.
    co_await link->caller.wait();
}
