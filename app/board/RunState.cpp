/*
 * Gathers the parts of a run's state line in fixed order and leaves the joining to joined().
 */
#include "app/board/RunState.h"

#include "app/kit/Composed.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

QString runState(const Record& run)
{
    QStringList parts{TextRules::capitalizedWords(run.text(QStringLiteral("state")))};
    // "time_up" would become "time up"; an empty field still adds a part.
    for (const QString& key : {QStringLiteral("waitingReason"), QStringLiteral("outcome")})
        parts.append(run.text(key).replace(u'_', u' '));
    return joined(parts);
}
