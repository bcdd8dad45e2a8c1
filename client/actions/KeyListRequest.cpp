/*
 * Builds three fixed GET requests that take no arguments and check nothing, one per list endpoint.
 */
#include "client/actions/KeyListRequest.h"

namespace KeyListRequest {

Change gitKeys()
{
    return Change::get(QStringLiteral("/api/git-keys"));
}

Change apiKeys()
{
    return Change::get(QStringLiteral("/api/me/api-keys"));
}

Change mcpConnections()
{
    return Change::get(QStringLiteral("/api/mcps"));
}

} // namespace KeyListRequest
