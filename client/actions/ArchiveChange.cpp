/*
 * Builds the PATCH that sends the opposite of a session's archived flag, after checking that it is
 * a Voda session and not managed; each refusal uses one sentence.
 */
#include "client/actions/ArchiveChange.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"

Change archiveChange(const Record& chat)
{
    const QString refusal = QStringLiteral("Select an independent Voda session.");
    ActionKit::require(chat.isVoda(), refusal);
    ActionKit::require(!chat.managed(), refusal);
    const QString id = ActionKit::uuidSegment(chat.id(), refusal);
    return Change::patch(QStringLiteral("/api/voda/sessions/") + id,
                         QJsonObject{{QStringLiteral("archived"), !chat.archived()}});
}
