/*
 * Builds shared refusals as values for callers to throw or return.
 */
#include "host/voda/folders/FolderRefusals.h"

namespace FolderRefusals {

HostError unknownFolder()
{
    return HostError(QStringLiteral("not_found"), QStringLiteral("Unknown folder."));
}

} // namespace FolderRefusals
