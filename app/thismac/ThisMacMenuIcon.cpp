/*
 * Tests for offline before work, so an accepted, offline computer with 2 agents running still
 * shows the warning.
 */
#include "app/thismac/ThisMacMenuIcon.h"

QString thisMacMenuIcon(bool accepted, bool online, int running)
{
    if (accepted && !online)
        return QStringLiteral("laptopcomputer.trianglebadge.exclamationmark");
    if (running > 0)
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    return QStringLiteral("laptopcomputer");
}
