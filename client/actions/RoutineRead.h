#pragma once

#include "client/api/Change.h"

#include <QString>

// The reads of the routine screens: every routine of the person's coworkers, or those of one
// coworker.
namespace RoutineRead {

Change all();
// The coworker's id travels in the query, so it is sent as given.
Change of(const QString& profile);

} // namespace RoutineRead
