#pragma once

#include "app/kit/ScreenActivity.h"
#include "client/api/Change.h"
#include "client/api/Record.h"

#include <functional>
#include <memory>
#include <qcorotask.h>

class VudiAPI;

// Numbers the loads a screen starts, so that only the newest-started one writes what it
// fetched: an older load that ends later, failed or not, leaves the screen alone. A load asked
// for while a runner that drops calls is busy (a write, another load) runs once that run ends,
// so a refresh is never lost; of several waiting, only the newest runs.
class NewestLoad
{
public:
    // Sends `request` under `activity` as the newest load. `take` gets the answer, and a failure
    // reaches the activity's problem line, only while no newer load has started and `owner`,
    // which holds this, still exists. `failed`, when given, sees such a failure first.
    QCoro::Task<void> run(QObject* owner, ScreenActivity& activity, ScreenActivity::Keep keep,
                          Change request, std::shared_ptr<VudiAPI> api,
                          std::function<void(const Record&)> take,
                          std::function<void(std::exception_ptr)> failed = {});
    // As above, with the request built inside the load, so that a request that cannot be made
    // (an id that is not one) fails the load the same way.
    QCoro::Task<void> run(QObject* owner, ScreenActivity& activity, ScreenActivity::Keep keep,
                          std::function<Change()> build, std::shared_ptr<VudiAPI> api,
                          std::function<void(const Record&)> take,
                          std::function<void(std::exception_ptr)> failed = {});
    // As above, for a load made of more than one request: `sendAll` sends them and gives the
    // one record the screen takes.
    QCoro::Task<void> gather(QObject* owner, ScreenActivity& activity, ScreenActivity::Keep keep,
                             std::function<QCoro::Task<Record>()> sendAll,
                             std::function<void(const Record&)> take,
                             std::function<void(std::exception_ptr)> failed = {});
    // Newer data arrived another way: every load started so far is dropped.
    void supersede() { ++m_started; }

private:
    QCoro::Task<void> fetch(QObject* owner, int number, std::function<QCoro::Task<Record>()> send,
                            std::function<void(const Record&)> take,
                            std::function<void(std::exception_ptr)> failed);

    int m_started = 0;
};
