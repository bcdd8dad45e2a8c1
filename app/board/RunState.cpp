#include "app/board/RunState.h"

#include "client/api/Record.h"
#include "client/text/TextRules.h"

QString runState(const Record& run)
{
    QString shown = TextRules::capitalizedWords(run.text(QStringLiteral("state")));
    for (const QString& key : {QStringLiteral("waitingReason"), QStringLiteral("outcome")}) {
        QString part = run.text(key);
        if (part.isEmpty())
            continue;
        shown += QStringLiteral(" · ") + part.replace(u'_', u' ');
    }
    return shown;
}
