#pragma once

#include "client/api/Change.h"

#include <QString>

// The reads of the team screens: the lead agent's status, the coworkers, one coworker with
// what it can see and what deleting it would take away, its access rules, and opening its home
// conversation. A coworker id that is no UUID is refused with "This coworker is not available."
// before anything is sent.
namespace TeamRead {

Change status();
Change agents();
Change agent(const QString& profile);
Change sharing(const QString& profile);
Change deletion(const QString& profile);
Change accessRules(const QString& profile);
// Opens, or makes, the person's conversation with the coworker.
Change home(const QString& profile);

} // namespace TeamRead
