/*
 * Builds the requests for projects and what belongs to them: members, skills, rooms, stored files
 * and the coordinator. Functions that take a project go through projectPath(), which checks the id
 * before it enters the URL. Names, titles and keys are sent as given, so callers have to trim and
 * check them beforehand.
 */
#include "client/actions/ProjectRequest.h"

#include "client/actions/ActionKit.h"

namespace ProjectRequest {

namespace {

// The tail is appended unchanged, so it must begin with a slash or be empty.
QString projectPath(const QString& project, const QString& tail)
{
    return QStringLiteral("/api/projects/") +
           ActionKit::uuidSegment(project, QStringLiteral("Project unavailable.")) + tail;
}

QString roomsPath(const QString& project)
{
    return projectPath(project, QStringLiteral("/rooms"));
}

} // namespace

Change create(const QString& name)
{
    // A new project starts with empty instructions; ProjectAction::edit can set them later.
    return Change::post(
        QStringLiteral("/api/projects"),
        QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("instructions"), QString()}});
}

Change invitations()
{
    return Change::get(QStringLiteral("/api/project-invitations"));
}

Change members(const QString& project)
{
    return Change::get(projectPath(project, QStringLiteral("/members")));
}

Change skills(const QString& project)
{
    return Change::get(projectPath(project, QStringLiteral("/skills")));
}

Change rooms(const QString& project, bool archived)
{
    // The flag is sent either way, as "1" or "0", so the request does not lean on a server
    // default.
    return Change::get(roomsPath(project),
                       QueryItems{{QStringLiteral("archived"),
                                   archived ? QStringLiteral("1") : QStringLiteral("0")}});
}

Change createRoom(const QString& project, const QString& title, const QString& topic,
                  const QString& key)
{
    // The key comes from the caller and is not made here, so repeating the call with the same
    // arguments gives the same body.
    return Change::post(roomsPath(project), QJsonObject{{QStringLiteral("title"), title},
                                                        {QStringLiteral("topic"), topic},
                                                        {QStringLiteral("requestKey"), key}});
}

Change storage(const QString& project)
{
    return Change::get(projectPath(project, QStringLiteral("/storage")));
}

Change removeStored(const QString& project, const QString& name)
{
    // The file name goes in the query instead of the path, so a name with a slash does not alter
    // the path.
    return Change::remove(projectPath(project, QStringLiteral("/storage/file")), std::nullopt,
                          QueryItems{{QStringLiteral("name"), name}});
}

Change remove(const QString& project)
{
    // With an empty tail the DELETE addresses the project itself.
    return Change::remove(projectPath(project, QString()));
}

Change coordinator(const QString& project, const QString& harness)
{
    return Change::post(projectPath(project, QStringLiteral("/coordinator")),
                        QJsonObject{{QStringLiteral("harness"), harness}});
}

} // namespace ProjectRequest
