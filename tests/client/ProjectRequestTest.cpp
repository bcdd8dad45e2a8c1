/*
 * Checks the requests that ProjectRequest builds for a project's reads, creations and deletions.
 * Each table row pairs a label with a closure that builds the request and with the change it must
 * equal, and the tables go to expectCases. The last test passes ids that are not UUIDs and expects
 * a refusal in place of a request.
 */
#include "client/actions/ProjectRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

// Returns a closure, so the request is built when the closure is called, not while the table is
// written. Capturing by value copies the name, which lets the closure outlive the temporary
// QString passed in.
auto create(const QString& name)
{
    return [=] {
        return ProjectRequest::create(name);
    };
}

// Surrounding spaces reach the body untrimmed, and instructions goes out as an empty string.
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
// Built from project during static initialisation, which follows definition order within a source
// file, so project has to stay above it.
const QString rooms = u"/api/projects/"_s + project + u"/rooms"_s;

// Both room listings send the archived parameter, 0 for open and 1 for archived, rather than
// leaving it out for open ones. A null QString topic becomes an empty JSON string.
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

// The stored file's name travels as a query value, so the slashes and the ampersand in it stay out
// of the path.
TEST(ProjectRequestTest, ReadsAndEmptiesStorageDeletesTheProjectAndSetsUpItsCoordinator)
{
    const QString base = u"/api/projects/"_s + project;
    expectCases({
        {"storage", [] { return ProjectRequest::storage(project); }, get(base + u"/storage"_s)},
        {"a stored file goes by name in the query, slashes and all",
         [] { return ProjectRequest::removeStored(project, u"../q1 & q2.pdf"_s); },
         Change{base + u"/storage/file"_s,
                u"DELETE"_s,
                std::nullopt,
                {{u"name"_s, u"../q1 & q2.pdf"_s}}}},
        {"the project", [] { return ProjectRequest::remove(project); },
         Change{base, u"DELETE"_s, std::nullopt, {}}},
        {"coordinator on pi", [] { return ProjectRequest::coordinator(project, u"pi"_s); },
         post(base + u"/coordinator"_s, json(R"({"harness": "pi"})"))},
        {"coordinator on dsh", [] { return ProjectRequest::coordinator(project, u"dsh"_s); },
         post(base + u"/coordinator"_s, json(R"({"harness": "dsh"})"))},
    });
}

TEST(ProjectRequestTest, RefusesAProjectIdThatIsNotAUuid)
{
    const Refusal unavailable{u"Project unavailable."_s};
    // Four ids that fail in different ways. The last is a valid UUID followed by /x, which a check
    // of the beginning alone would accept.
    for (const QString& id : {QString(), u"trips"_s, u"../admin"_s, project + u"/x"_s}) {
        // Adds the current id to failure messages, since the row labels repeat for each id.
        SCOPED_TRACE(id.toStdString());
        expectCases({
            {"members", [id] { return ProjectRequest::members(id); }, unavailable},
            {"skills", [id] { return ProjectRequest::skills(id); }, unavailable},
            {"rooms", [id] { return ProjectRequest::rooms(id, false); }, unavailable},
            {"creation", [id] { return ProjectRequest::createRoom(id, u"T"_s, QString(), u"k"_s); },
             unavailable},
            {"storage", [id] { return ProjectRequest::storage(id); }, unavailable},
            {"stored file", [id] { return ProjectRequest::removeStored(id, u"a.txt"_s); },
             unavailable},
            {"project", [id] { return ProjectRequest::remove(id); }, unavailable},
            {"coordinator", [id] { return ProjectRequest::coordinator(id, u"pi"_s); }, unavailable},
        });
    }
}

} // namespace ProjectRequestTestRooms
