/*
 * Builds parameterless GET requests for the workspace's lists and status; only chats() adds a
 * query, include=device.
 */
#include "client/actions/ListRequest.h"

namespace ListRequest {

Change chats()
{
    return Change::get(QStringLiteral("/api/chats"),
                       {{QStringLiteral("include"), QStringLiteral("device")}});
}

Change projects()
{
    return Change::get(QStringLiteral("/api/projects"));
}

Change models()
{
    return Change::get(QStringLiteral("/api/models"));
}

Change vodaStatus()
{
    return Change::get(QStringLiteral("/api/voda/status"));
}

Change devices()
{
    return Change::get(QStringLiteral("/api/voda/devices"));
}

// The client's folders are the API's workspaces, so the path and the name differ on purpose.
Change folders()
{
    return Change::get(QStringLiteral("/api/voda/workspaces"));
}

Change vodaModels()
{
    return Change::get(QStringLiteral("/api/voda/models"));
}

} // namespace ListRequest
