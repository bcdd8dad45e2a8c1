/*
 * Builds the GET requests for the list of automations and for the runs of one, whose id must be a
 * UUID before it enters the path.
 */
#include "client/actions/AutomationRequest.h"

#include "client/actions/ActionKit.h"

namespace AutomationRequest {

Change list()
{
    return Change::get(QStringLiteral("/api/automations"));
}

Change runs(const Record& automation)
{
    const QString id =
        ActionKit::uuidSegment(automation.text(QStringLiteral("id")),
                               QStringLiteral("It was deleted, or you can no longer see it."));
    return Change::get(QStringLiteral("/api/automations/") + id + QStringLiteral("/runs"));
}

} // namespace AutomationRequest
