/*
 * Runs one request with its callbacks, checking the owner after each step that may outlast it.
 */
#include "app/workspace/ReportedChange.h"

#include "app/workspace/Alerts.h"
#include "client/api/Change.h"
#include "client/api/VudiAPI.h"

QCoro::Task<void> sendReported(QPointer<QObject> owner, VudiAPI& api, Alerts& alerts,
                               std::function<Change()> prepare,
                               std::function<void(const Record&)> answered,
                               std::function<void()> failed)
{
    std::exception_ptr failure;
    try {
        const Change change = prepare();
        const Record answer = co_await change.send(api);
        if (!owner)
            co_return;
        // Called inside the `try`, so an exception thrown by `answered` is reported and followed
        // by `failed`, just like a failed request.
        answered(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!owner || !failure)
        co_return;
    alerts.report(failure);
    if (owner && failed)
        failed();
}
