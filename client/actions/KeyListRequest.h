#pragma once

#include "client/api/Change.h"

// What the keys and connections pages read: each page's whole list in one answer.
namespace KeyListRequest {

Change gitKeys();
Change apiKeys();
Change mcpConnections();

} // namespace KeyListRequest
