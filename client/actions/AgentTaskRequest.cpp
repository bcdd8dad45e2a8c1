/*
 * Builds the requests for agent tasks, the attention inbox and a project's sharing rules. Ids that
 * become part of a path are checked as UUIDs first, and a bad one throws before a Change exists.
 */
#include "client/actions/AgentTaskRequest.h"

#include "client/actions/ActionKit.h"

#include <QJsonObject>

namespace {

// Shared by task() and seen(), so both refuse a bad id with the same sentence.
QString taskPath(const QString& id)
{
    return QStringLiteral("/api/agent-tasks/") +
           ActionKit::uuidSegment(id, QStringLiteral("This task is not available."));
}

} // namespace

namespace AgentTaskRequest {

Change task(const QString& id)
{
    return Change::get(taskPath(id));
}

Change seen(const QString& id, qint64 seq)
{
    return Change::post(taskPath(id) + QStringLiteral("/seen"),
                        QJsonObject{{QStringLiteral("seq"), seq}});
}

Change tasks(const std::optional<QString>& profile)
{
    QueryItems query;
    // The profile is a query value, not a path segment, and gets no UUID check here; an empty but
    // present one is still sent.
    if (profile)
        query.insert(QStringLiteral("profileId"), *profile);
    return Change::get(QStringLiteral("/api/agent-tasks"), query);
}

Change attention()
{
    return Change::get(
        QStringLiteral("/api/attention"),
        {{QStringLiteral("include"),
          QStringLiteral("device,rooms,memories,check_ins,watches,routines,actions")}});
}

Change reachProject(const QString& project)
{
    return Change::get(
        QStringLiteral("/api/reach/projects/") +
        ActionKit::uuidSegment(project, QStringLiteral("This project is not available.")));
}

} // namespace AgentTaskRequest
