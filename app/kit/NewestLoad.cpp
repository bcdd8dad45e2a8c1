/*
 * Runs a screen's loads so that a late answer cannot overwrite a newer one. Both run() overloads
 * narrow down to gather(): a request becomes a builder, and a builder becomes a sender. gather()
 * takes the next number from m_started, waits if the activity would drop the call, and gives
 * fetch() to the activity as its work. fetch() compares its number with m_started again when the
 * answer or failure arrives, so supersede() silences running loads just by raising the count.
 */
#include "app/kit/NewestLoad.h"

#include "client/api/VudiAPI.h"
#include "client/async/Wakeup.h"

#include <QPointer>
#include <memory>

namespace {

// Ends once `activity` is no longer busy, or is gone.
QCoro::Task<void> untilIdle(ScreenActivity* activity)
{
    // Shared with both lambdas, so it exists for as long as either connection can fire it.
    auto wakeup = std::make_shared<Wakeup>();
    const QMetaObject::Connection idle =
        QObject::connect(activity, &ScreenActivity::busyChanged, activity, [wakeup, activity] {
            if (!activity->busy())
                wakeup->fire();
        });
    const QMetaObject::Connection gone =
        QObject::connect(activity, &QObject::destroyed, [wakeup] { wakeup->fire(); });
    // Waits for a signal without looking at the present state, so the caller must have seen the
    // activity busy; on an idle one this would wait until a later run ends.
    co_await wakeup->wait();
    QObject::disconnect(idle);
    QObject::disconnect(gone);
}

// The request is built inside the load, so a request that cannot be made fails it.
QCoro::Task<Record> sendBuilt(std::function<Change()> build, std::shared_ptr<VudiAPI> api)
{
    // Kept in the coroutine's frame so that the request outlives the send awaited below.
    const Change request = build();
    co_return co_await request.send(*api);
}

} // namespace

QCoro::Task<void> NewestLoad::run(QObject* owner, ScreenActivity& activity,
                                  ScreenActivity::Keep keep, Change request,
                                  std::shared_ptr<VudiAPI> api,
                                  std::function<void(const Record&)> take,
                                  std::function<void(std::exception_ptr)> failed)
{
    const std::function<Change()> build = [request] {
        return request;
    };
    co_await run(owner, activity, keep, build, api, take, failed);
}

QCoro::Task<void> NewestLoad::run(QObject* owner, ScreenActivity& activity,
                                  ScreenActivity::Keep keep, std::function<Change()> build,
                                  std::shared_ptr<VudiAPI> api,
                                  std::function<void(const Record&)> take,
                                  std::function<void(std::exception_ptr)> failed)
{
    const std::function<QCoro::Task<Record>()> send = [build, api] {
        return sendBuilt(build, api);
    };
    co_await gather(owner, activity, keep, send, take, failed);
}

QCoro::Task<void> NewestLoad::gather(QObject* owner, ScreenActivity& activity,
                                     ScreenActivity::Keep keep,
                                     std::function<QCoro::Task<Record>()> sendAll,
                                     std::function<void(const Record&)> take,
                                     std::function<void(std::exception_ptr)> failed)
{
    // Taken before any wait, so the order of the calls decides which load is newest, not the order
    // in which they wake or finish.
    const int number = ++m_started;
    if (activity.busy() && activity.whileBusy() == ScreenActivity::WhileBusy::drop) {
        // This lives in `owner`, so it is read only while `owner` does.
        const QPointer<QObject> alive(owner);
        co_await untilIdle(&activity);
        // If loads 4 and 5 both waited, m_started is 5 when they wake: 4 ends here and 5 goes on.
        // `alive` is tested first because m_started goes away with the owner.
        if (!alive || number != m_started)
            co_return;
    }
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this, owner, number, sendAll, take, failed] {
        return fetch(owner, number, sendAll, take, failed);
    };
    co_await activity.run(keep, noDoneLine, work);
}

QCoro::Task<void> NewestLoad::fetch(QObject* owner, int number,
                                    std::function<QCoro::Task<Record>()> send,
                                    std::function<void(const Record&)> take,
                                    std::function<void(std::exception_ptr)> failed)
{
    // This lives in `owner`, so it is read only while `owner` does.
    const QPointer<QObject> alive(owner);
    Record answer;
    try {
        answer = co_await send();
    } catch (...) {
        // An outdated failure ends as a normal return, so the activity has no exception to report
        // for it.
        if (!alive || number != m_started)
            co_return;
        if (failed)
            failed(std::current_exception());
        // Thrown on after `failed` has seen it, so that the activity learns of the failure too.
        throw;
    }
    if (!alive || number != m_started)
        co_return;
    // Outside the try block, so an exception from `take` goes straight to the activity without
    // reaching `failed`.
    take(answer);
}
