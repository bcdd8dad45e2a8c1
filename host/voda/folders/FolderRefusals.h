#pragma once

#include "host/HostError.h"

// The refusals of the folder operations that more than one of them raises.
namespace FolderRefusals {

// "not_found": the id names no registered folder (or is no identifier at all).
HostError unknownFolder();

} // namespace FolderRefusals
