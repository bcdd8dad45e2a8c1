/*
 * Builds the requests of the team screens. Ids pass through coworkerSegment, either directly or by
 * way of agentPath, so a bad one is refused alike everywhere. Sharing and home are sent as POST,
 * the others as GET.
 */
#include "client/actions/TeamRead.h"

#include "client/actions/ActionKit.h"

#include <QJsonObject>

namespace {

QString coworkerSegment(const QString& profile)
{
    return ActionKit::uuidSegment(profile, QStringLiteral("This coworker is not available."));
}

QString agentPath(const QString& profile)
{
    return QStringLiteral("/api/agents/") + coworkerSegment(profile);
}

} // namespace

namespace TeamRead {

Change status()
{
    return Change::get(QStringLiteral("/api/tavro/status"));
}

Change agents()
{
    return Change::get(QStringLiteral("/api/agents"));
}

Change agent(const QString& profile)
{
    return Change::get(agentPath(profile));
}

Change sharing(const QString& profile)
{
    // The id travels in the body here, yet takes the same check as an id in a path.
    return Change::post(QStringLiteral("/api/agents/sharing"),
                        QJsonObject{{QStringLiteral("profileId"), coworkerSegment(profile)}});
}

Change deletion(const QString& profile)
{
    return Change::get(agentPath(profile) + QStringLiteral("/deletion"));
}

Change accessRules(const QString& profile)
{
    return Change::get(QStringLiteral("/api/access/coworkers/") + coworkerSegment(profile));
}

Change home(const QString& profile)
{
    return Change::post(agentPath(profile) + QStringLiteral("/home"));
}

} // namespace TeamRead
