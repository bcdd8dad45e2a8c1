/*
 * Builds two fixed GET requests, one for the coworkers and one for the inbox with its item kinds
 * listed.
 */
#include "client/actions/AlertCheckRequest.h"

namespace AlertCheckRequest {

Change coworkers()
{
    return Change::get(QStringLiteral("/api/agents"));
}

Change inbox()
{
    return Change::get(
        QStringLiteral("/api/attention"),
        {{QStringLiteral("include"),
          QStringLiteral("device,rooms,memories,check_ins,watches,routines,actions")}});
}

} // namespace AlertCheckRequest
