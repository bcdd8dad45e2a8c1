#include "app/kit/NewestLoad.h"

#include "client/api/VudiAPI.h"

#include <QPointer>

namespace {

// The request is built inside the load, so a request that cannot be made fails it.
QCoro::Task<Record> sendBuilt(std::function<Change()> build, std::shared_ptr<VudiAPI> api)
{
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
    const int number = ++m_started;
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
        if (!alive || number != m_started)
            co_return;
        if (failed)
            failed(std::current_exception());
        throw;
    }
    if (!alive || number != m_started)
        co_return;
    take(answer);
}
