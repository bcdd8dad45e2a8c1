/*
 * Each function builds one GET request for an administration path; only the usage read takes a
 * parameter, which it turns into a query. With no input to check, nothing here throws a refusal of
 * its own.
 */
#include "client/actions/AdminRead.h"

namespace AdminRead {

Change users()
{
    return Change::get(QStringLiteral("/api/admin/users"));
}

Change sandboxes()
{
    return Change::get(QStringLiteral("/api/admin/sandboxes"));
}

Change serverLimits()
{
    return Change::get(QStringLiteral("/api/admin/server-limits"));
}

Change sandboxNodes()
{
    return Change::get(QStringLiteral("/api/admin/sandbox-nodes"));
}

Change info()
{
    return Change::get(QStringLiteral("/api/admin/info"));
}

Change tavro()
{
    return Change::get(QStringLiteral("/api/admin/tavro"));
}

Change voda()
{
    return Change::get(QStringLiteral("/api/admin/voda"));
}

Change research()
{
    return Change::get(QStringLiteral("/api/admin/research"));
}

Change premium()
{
    return Change::get(QStringLiteral("/api/admin/premium"));
}

Change verified()
{
    return Change::get(QStringLiteral("/api/admin/verified"));
}

Change apiKeys()
{
    return Change::get(QStringLiteral("/api/admin/api-keys"));
}

Change usage(int days)
{
    QueryItems query;
    // The query stays empty for 0, so the parameter is left out rather than sent as "days=0"; 30
    // sends "days=30".
    if (days != 0)
        query.insert(QStringLiteral("days"), QString::number(days));
    return Change::get(QStringLiteral("/api/admin/usage"), query);
}

} // namespace AdminRead
