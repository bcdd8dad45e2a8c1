/*
 * Collects a task's events by following a cursor: it starts at 0, and each page asks for what
 * comes after the last seq taken. Pages are fetched one after another, since each cursor comes
 * from the page before.
 */
#include "client/actions/TaskEvents.h"

#include "client/actions/ActionKit.h"
#include "client/api/Change.h"

// The texts live out here, not in the coroutine (see CONTRIBUTING.md).
namespace {

QString eventsPath(const QString& taskId)
{
    return QStringLiteral("/api/agent-tasks/") +
           ActionKit::uuidSegment(taskId, QStringLiteral("This task is not available.")) +
           QStringLiteral("/events");
}

QueryItems after(qint64 cursor)
{
    return QueryItems{{QStringLiteral("after"), QString::number(cursor)}};
}

std::optional<qint64> seqOf(const Record& record, const char* key)
{
    return ActionKit::wholeNumber(record, QLatin1String(key));
}

} // namespace

QCoro::Task<QList<Record>> taskEvents(VudiAPI& api, QString taskId, Cancellation cancellation)
{
    const QString path = eventsPath(taskId);
    QList<Record> result;
    qint64 cursor = 0;
    for (;;) {
        const Change request = Change::get(path, after(cursor));
        const Record answer = co_await request.send(api, cancellation);
        const QList<Record> page = answer.records(QLatin1String("events"));
        if (page.isEmpty())
            break;
        // A page that does not move past the cursor would repeat forever.
        const std::optional<qint64> newest = seqOf(page.last(), "seq");
        // Such a page is dropped, not added: with the cursor at 50, a page ending at 50 ends the
        // fetch.
        if (!newest || *newest <= cursor)
            break;
        result.append(page);
        const std::optional<qint64> lastSeq = seqOf(answer, "lastSeq");
        // If the page ends at 100 and lastSeq is 120, the next request asks after 100; at 120, or
        // without a lastSeq, the fetch ends.
        if (!lastSeq || *newest >= *lastSeq)
            break;
        cursor = *newest;
    }
    co_return result;
}
