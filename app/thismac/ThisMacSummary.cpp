/*
 * Turns the controller's present state into the tray's text lines, reading it afresh on each call
 * and keeping nothing.
 */
#include "app/thismac/ThisMacSummary.h"

#include "app/thismac/ThisMac.h"

QStringList thisMacSummary(const ThisMac& mac)
{
    // Returning here first matters because the device name below is read through state(), which
    // must hold a value.
    if (!mac.accepted()) {
        QStringList lines{QStringLiteral("This computer is not hosting Voda work")};
        if (const std::optional<QString> unreadable = mac.unreadable())
            lines.append(*unreadable);
        return lines;
    }
    return {mac.state()->deviceName + QStringLiteral(" \u00b7 ") + mac.status().connection,
            QStringLiteral("%1 running \u00b7 %2 sessions")
                .arg(mac.running())
                .arg(mac.status().sessions.size())};
}
