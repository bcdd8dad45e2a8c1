#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

// What the automations pages read: every automation the person may see, in one answer (there
// is no request for one automation), and the runs of one.
namespace AutomationRequest {

Change list();
// Refuses an automation whose "id" is not a UUID.
Change runs(const Record& automation);

} // namespace AutomationRequest
