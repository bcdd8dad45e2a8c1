#include "client/actions/ResearchRead.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace ResearchReadTestLocal {

const QString runId = QStringLiteral("5b1c7e2a-9d3f-4e6b-8a1c-2d3e4f5a6b7c");

Record run(const QJsonValue& id)
{
    return Record(QJsonObject{{QStringLiteral("id"), id}});
}

Change withQuery(Change change, const QString& key, const QString& value)
{
    change.query.insert(key, value);
    return change;
}

TEST(ResearchReadTest, ReadsTheStateARunItsFilesAndTheConnection)
{
    const Refusal reload{QStringLiteral("Reload research.")};
    const QString files = QStringLiteral("/api/research/") + runId + QStringLiteral("/files");
    expectCases({
        {"the research state", [] { return ResearchRead::list(); },
         get(QStringLiteral("/api/research"))},
        {"one run", [] { return ResearchRead::run(run(runId)); },
         withQuery(get(QStringLiteral("/api/research")), QStringLiteral("run"), runId)},
        {"a folder", [] { return ResearchRead::files(run(runId), QStringLiteral("outputs/data")); },
         withQuery(get(files), QStringLiteral("path"), QStringLiteral("outputs/data"))},
        {"the top folder", [] { return ResearchRead::files(run(runId), QString()); },
         withQuery(get(files), QStringLiteral("path"), QString())},
        {"files of a run with a path for an id",
         [] { return ResearchRead::files(run(QStringLiteral("../me")), QString()); }, reload},
        {"files of a run without an id", [] { return ResearchRead::files(Record(), QString()); },
         reload},
        {"the connection", [] { return ResearchRead::connection(); },
         get(QStringLiteral("/api/research/connection"))},
    });
}

} // namespace ResearchReadTestLocal
