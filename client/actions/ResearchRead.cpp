/*
 * Builds the GET requests behind the research pages; the two that concern one run take its id from
 * the record passed in.
 */
#include "client/actions/ResearchRead.h"

#include "client/actions/ActionKit.h"

namespace ResearchRead {

Change list()
{
    return Change::get(QStringLiteral("/api/research"));
}

Change run(const Record& run)
{
    // The id travels as a query item here, so unlike in files() it is not checked to be a UUID.
    return Change::get(QStringLiteral("/api/research"),
                       QueryItems{{QStringLiteral("run"), run.text(QStringLiteral("id"))}});
}

Change files(const Record& run, const QString& path)
{
    const QString id =
        ActionKit::uuidSegment(run.text(QStringLiteral("id")), QStringLiteral("Reload research."));
    return Change::get(QStringLiteral("/api/research/") + id + QStringLiteral("/files"),
                       QueryItems{{QStringLiteral("path"), path}});
}

Change connection()
{
    return Change::get(QStringLiteral("/api/research/connection"));
}

} // namespace ResearchRead
