/*
 * Builds the two routine listings, which share one endpoint and differ only by the profileId in
 * the query.
 */
#include "client/actions/RoutineRead.h"

namespace RoutineRead {

Change all()
{
    return Change::get(QStringLiteral("/api/agent-routines"));
}

Change of(const QString& profile)
{
    return Change::get(QStringLiteral("/api/agent-routines"),
                       {{QStringLiteral("profileId"), profile}});
}

} // namespace RoutineRead
