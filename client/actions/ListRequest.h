#pragma once

#include "client/api/Change.h"

// What a refresh of the workspace reads: its lists, and whether Voda is on for the account.
namespace ListRequest {

// Each chat comes with the computer it runs on.
Change chats();
Change projects();
Change models();
Change vodaStatus();
Change devices();
Change folders();
Change vodaModels();

} // namespace ListRequest
