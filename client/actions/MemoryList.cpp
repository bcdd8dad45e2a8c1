/*
 * Builds the GET requests that read memories, either the person's own or those of one project.
 * Both functions take their path from collection() and differ only in the query.
 */
#include "client/actions/MemoryList.h"

#include "client/api/PathSegment.h"

namespace {

QString collection(const std::optional<QString>& project)
{
    if (!project)
        return QStringLiteral("/api/memories");
    return QStringLiteral("/api/projects/") +
           pathSegment(*project, QStringLiteral("Select an available project.")) +
           QStringLiteral("/memories");
}

} // namespace

namespace MemoryList {

Change page(const std::optional<QString>& project, const QString& cursor)
{
    QueryItems query{{QStringLiteral("limit"), QStringLiteral("50")}};
    // The cursor is left out for the first page; later pages pass on the one they were given.
    if (!cursor.isEmpty())
        query.insert(QStringLiteral("cursor"), cursor);
    return Change::get(collection(project), query);
}

Change search(const std::optional<QString>& project, const QString& query)
{
    return Change::get(collection(project), {{QStringLiteral("q"), query}});
}

} // namespace MemoryList
