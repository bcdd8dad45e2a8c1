#pragma once

#include "app/conversation/TranscriptList.h"
#include "app/conversation/TranscriptViewWidget.h"

#include <QStringList>
#include <QWidget>

// The keys of the rows the open chat's transcript in `window` lists, its pending changes laid
// out first; none while no chat is open.
inline QStringList transcriptRows(const QWidget& window)
{
    QStringList keys;
    auto* transcript = window.findChild<TranscriptViewWidget*>(QStringLiteral("transcript"));
    if (!transcript)
        return keys;
    transcript->flush();
    for (const TranscriptList::Row& row : transcript->list()->rows())
        keys.append(row.key);
    return keys;
}
