#pragma once

#include "client/api/Change.h"

// What the background alert check reads besides the chat list (ListRequest::chats): the
// coworkers, whose muted and archived ones must not alert, and the Inbox with every kind of
// item the check reports on.
namespace AlertCheckRequest {

Change coworkers();
Change inbox();

} // namespace AlertCheckRequest
