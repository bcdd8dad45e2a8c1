/*
 * Takes the smaller of the last loaded event's seq and the task's lastSeq, and reports it only if
 * it moves the read marker forward.
 */
#include "client/actions/TaskRead.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"

#include <algorithm>

namespace TaskRead {

std::optional<qint64> seen(const Record& task, const QList<Record>& events)
{
    if (events.isEmpty())
        return std::nullopt;
    const std::optional<qint64> newest =
        ActionKit::wholeNumber(events.last(), QStringLiteral("seq"));
    const std::optional<qint64> last = ActionKit::wholeNumber(task, QStringLiteral("lastSeq"));
    if (!newest || !last)
        return std::nullopt;
    const qint64 candidate = std::min(*newest, *last);
    // With a candidate of 10, a seenSeq of 7 gives 10, and a seenSeq of 10 gives none.
    if (const auto seenSeq = ActionKit::wholeNumber(task, QStringLiteral("seenSeq")))
        return *seenSeq < candidate ? std::optional(candidate) : std::nullopt;
    return candidate > 0 ? std::optional(candidate) : std::nullopt;
}

} // namespace TaskRead
