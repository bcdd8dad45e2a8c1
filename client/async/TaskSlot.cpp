#include "client/async/TaskSlot.h"

#include "client/Logging.h"
#include "client/async/Cancelled.h"

namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const Cancelled&) {
    } catch (const std::exception& error) {
        qCWarning(lcTasks).noquote() << what << "ended with an unhandled error:" << error.what();
    }
}

} // namespace

void runDetached(QCoro::Task<void> task, QString what)
{
    // The coroutine frame outlives the dropped handle and frees itself when it finishes.
    [[maybe_unused]] auto running = guarded(std::move(task), std::move(what));
}
