#include "client/actions/ProjectRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

auto create(const QString& name)
{
    return [=] {
        return ProjectRequest::create(name);
    };
}

TEST(ProjectRequestTest, CreatesAProjectWithTheNameAsTyped)
{
    const QString projects = QStringLiteral("/api/projects");
    expectCases({
        {"a name", create(QStringLiteral("Garden")),
         post(projects, json(R"({"name": "Garden", "instructions": ""})"))},
        {"spaces stay", create(QStringLiteral(" Garden ")),
         post(projects, json(R"({"name": " Garden ", "instructions": ""})"))},
    });
}

} // namespace

namespace ProjectRequestTestRooms {

using namespace Qt::StringLiterals;

const QString project = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
const QString rooms = u"/api/projects/"_s + project + u"/rooms"_s;

TEST(ProjectRequestTest, ReadsInvitationsAndRoomsAndCreatesARoomAsTyped)
{
    expectCases({
        {"invitations", [] { return ProjectRequest::invitations(); },
         get(u"/api/project-invitations"_s)},
        {"members", [] { return ProjectRequest::members(project); },
         get(u"/api/projects/"_s + project + u"/members"_s)},
        {"skills", [] { return ProjectRequest::skills(project); },
         get(u"/api/projects/"_s + project + u"/skills"_s)},
        {"open rooms", [] { return ProjectRequest::rooms(project, false); },
         Change{rooms, u"GET"_s, std::nullopt, {{u"archived"_s, u"0"_s}}}},
        {"archived rooms", [] { return ProjectRequest::rooms(project, true); },
         Change{rooms, u"GET"_s, std::nullopt, {{u"archived"_s, u"1"_s}}}},
        {"creation keeps spaces and an empty topic",
         [] { return ProjectRequest::createRoom(project, u" Trips "_s, QString(), u"k1"_s); },
         post(rooms, json(R"({"title": " Trips ", "topic": "", "requestKey": "k1"})"))},
    });
}

TEST(ProjectRequestTest, RefusesAProjectIdThatIsNotAUuid)
{
    const Refusal unavailable{u"Project unavailable."_s};
    for (const QString& id : {QString(), u"trips"_s, u"../admin"_s, project + u"/x"_s}) {
        SCOPED_TRACE(id.toStdString());
        expectCases({
            {"members", [id] { return ProjectRequest::members(id); }, unavailable},
            {"skills", [id] { return ProjectRequest::skills(id); }, unavailable},
            {"rooms", [id] { return ProjectRequest::rooms(id, false); }, unavailable},
            {"creation", [id] { return ProjectRequest::createRoom(id, u"T"_s, QString(), u"k"_s); },
             unavailable},
        });
    }
}

} // namespace ProjectRequestTestRooms
