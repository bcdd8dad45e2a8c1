/*
 * Sends one request as the work of a ScreenActivity and passes the answer to a callback, with
 * fetch doing the sending and loadPage the wrapping.
 */
#include "app/keys/PageLoad.h"

#include "client/api/VudiAPI.h"

#include <QPointer>

namespace {

// The parameters are values because the coroutine can outlast its caller's arguments, and a
// reference might dangle after the await.
QCoro::Task<void> fetch(QPointer<QObject> page, Change request, std::shared_ptr<VudiAPI> api,
                        std::function<void(const Record&)> take)
{
    const Record answer = co_await request.send(*api);
    if (page)
        take(answer);
}

} // namespace

QCoro::Task<void> loadPage(QObject* page, ScreenActivity& activity, ScreenActivity::Keep keep,
                           Change request, std::shared_ptr<VudiAPI> api,
                           std::function<void(const Record&)> take)
{
    const QPointer<QObject> alive(page);
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [alive, request, api, take] {
        return fetch(alive, request, api, take);
    };
    co_await activity.run(keep, noDoneLine, work);
}
