/*
 * Builds request values for the five HTTP methods and passes them on to VudiAPI. The factories
 * only move their arguments into a Change; send() and fetch() are const, so the same Change can be
 * sent again.
 */
#include "client/api/Change.h"

#include "client/api/VudiAPI.h"

Change Change::get(QString path, QueryItems query)
{
    return Change{std::move(path), QStringLiteral("GET"), std::nullopt, std::move(query)};
}

Change Change::post(QString path, std::optional<QJsonObject> body, QueryItems query)
{
    return Change{std::move(path), QStringLiteral("POST"), std::move(body), std::move(query)};
}

Change Change::patch(QString path, QJsonObject body, QueryItems query)
{
    return Change{std::move(path), QStringLiteral("PATCH"), std::move(body), std::move(query)};
}

Change Change::put(QString path, QJsonObject body, QueryItems query)
{
    return Change{std::move(path), QStringLiteral("PUT"), std::move(body), std::move(query)};
}

Change Change::remove(QString path, std::optional<QJsonObject> body, QueryItems query)
{
    return Change{std::move(path), QStringLiteral("DELETE"), std::move(body), std::move(query)};
}

// The Cancellation temporary lives in this plain function, not in the frame of the coroutine that
// awaits the task.
QCoro::Task<Record> Change::send(VudiAPI& api) const
{
    return send(api, Cancellation());
}

QCoro::Task<Record> Change::send(VudiAPI& api, Cancellation cancellation) const
{
    // Not a coroutine: call() takes copies, so a temporary Change may go away at once.
    return api.call(path, method, body, query, std::move(cancellation));
}

// Returns the API's task directly, as send() does. Making it a coroutine would tie the running
// task to this Change's lifetime through "this".
QCoro::Task<QByteArray> Change::fetch(VudiAPI& api, Cancellation cancellation) const
{
    return api.fetch(path, method, body, query, std::move(cancellation));
}
