/*
 * Checks which request, or which refusal, a project action yields for a given project record and
 * acting account. An action is created first and given the record and account id later through
 * change(), so act() packs the three into a callable for the tables of expectCases. The fixed
 * records share a few ids: the owner's account, an ordinary member's account and one project.
 * Whether an action is allowed depends on how those ids and the roles line up, so changing one id
 * affects several tests.
 */
#include "client/actions/ProjectAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

// Equals the ownerId of the owned and joined projects and the id in ownerMember. Ownership is
// decided by comparing these texts.
const QString owner = QStringLiteral("00000000-0000-4000-8000-0000000000a1");
// Equals the id in activeMember, which is what turns a removal by this account into leaving. It is
// also the ownerId in the handed-over record.
const QString member = QStringLiteral("00000000-0000-4000-8000-0000000000b2");
// Ends in the id that the three project records carry, so it has to change together with them.
const QString projectPath = QStringLiteral("/api/projects/6ba7b810-9dad-11d1-80b4-00c04fd430c8");

// Refusals shared by several tables. They differ in text so that a row also shows which check came
// first when several would fail.
const Refusal unavailable{QStringLiteral("Project unavailable.")};
const Refusal ownersOnly{QStringLiteral("Only the project owner can make this change.")};
const Refusal noName{QStringLiteral("Enter a project name.")};
const Refusal noEmail{QStringLiteral("Enter an account email.")};
const Refusal cannotRemove{QStringLiteral("Only owners can remove other members.")};
const Refusal notActive{QStringLiteral("Choose an active project member.")};
const Refusal badSkill{QStringLiteral("Invalid skill.")};

// As the owner sees it, and as an ordinary member sees it.
const char* const ownedProject = R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                     "role": "owner",
                                     "ownerId": "00000000-0000-4000-8000-0000000000a1"})";
const char* const joinedProject = R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                      "role": "member",
                                      "ownerId": "00000000-0000-4000-8000-0000000000a1"})";
// Loaded before the owner handed the project over.
const char* const handedOver = R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                   "role": "owner",
                                   "ownerId": "00000000-0000-4000-8000-0000000000b2"})";

const char* const activeMember = R"({"id": "00000000-0000-4000-8000-0000000000b2",
                                     "role": "member", "status": "active"})";
// Not active yet: such a member can be removed but can't receive ownership.
const char* const invitedMember = R"({"id": "00000000-0000-4000-8000-0000000000c3",
                                      "role": "member", "status": "invited"})";
const char* const ownerMember = R"({"id": "00000000-0000-4000-8000-0000000000a1",
                                    "role": "owner", "status": "active"})";

// Returns a callable that builds the change when it is invoked. The captures are copies, so a
// temporary action or account id may go away first; the project is captured as a pointer, which is
// fine for string literals because they last as long as the program. By default the owner acts on
// the owned project.
auto act(ProjectAction action, const char* project = ownedProject, QString actor = owner)
{
    return [=] {
        return action.change(record(project), actor);
    };
}

// For requests without a body: nullopt means no body at all, which differs from an empty JSON
// object.
Change bodiless(const QString& method, const QString& path)
{
    return Change{path, method, std::nullopt, {}};
}

// Answering needs no account id, unlike the owner actions below. The path comes from projectId, so
// a record with the same UUID under "id" is refused, as is a projectId that isn't a UUID.
TEST(ProjectActionTest, AnswersAnInvitationByItsProjectIdAlone)
{
    const QString invitation =
        QStringLiteral("/api/project-invitations/6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    const char* const invited = R"({"projectId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8"})";
    const Refusal gone{QStringLiteral("Invitation is no longer available.")};
    expectCases({
        {"accept without an account id", act(ProjectAction::invitation(true), invited, QString()),
         bodiless(QStringLiteral("POST"), invitation + QStringLiteral("/accept"))},
        {"decline", act(ProjectAction::invitation(false), invited, QString()),
         bodiless(QStringLiteral("DELETE"), invitation)},
        {"the invitation's own id does not count",
         act(ProjectAction::invitation(true), R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8"})"),
         gone},
        {"project id that is not a UUID",
         act(ProjectAction::invitation(false), R"({"projectId": "p-1"})"), gone},
    });
}

TEST(ProjectActionTest, OnlyTheOwnerChangesTheProject)
{
    // These actions all carry valid input, so the refusal can only come from the ids. The third
    // row's ownerId doesn't match the account either, yet the answer is that the project is
    // unavailable: the project id is checked before ownership.
    for (const ProjectAction& action :
         {ProjectAction::edit(QStringLiteral("Atlas"), QString()),
          ProjectAction::invite(QStringLiteral("a@b")), ProjectAction::remove(record(activeMember)),
          ProjectAction::transfer(record(activeMember)),
          ProjectAction::skill(QStringLiteral("deploy"), true)}) {
        expectCases({
            {"no account id", act(action, ownedProject, QString()), unavailable},
            {"no project id", act(action, R"({"role": "owner"})"), unavailable},
            {"project id that is not a UUID",
             act(action, R"({"id": "atlas", "role": "owner", "ownerId": "x"})"), unavailable},
        });
    }
    // Every owner action, even with input that would be refused, is refused for a non-owner first.
    for (const ProjectAction& action :
         {ProjectAction::edit(QString(), QString()), ProjectAction::invite(QString()),
          ProjectAction::transfer(record(invitedMember)),
          ProjectAction::skill(QStringLiteral("a/b"), true)}) {
        // Being the owner takes both the role in the record and an ownerId equal to the acting
        // account. The second and third rows have the role but fail on the id. The blank names and
        // the invited member would bring other refusals for a real owner, so this also fixes the
        // order of the checks. Removal isn't in the list, because members may remove themselves.
        expectCases({
            {"a member", act(action, joinedProject, member), ownersOnly},
            {"an outdated owner record", act(action, handedOver, owner), ownersOnly},
            {"the owner of the record, but another person", act(action, ownedProject, member),
             ownersOnly},
        });
    }
}

TEST(ProjectActionTest, EditsInvitesAndHandsOverOwnership)
{
    const auto edit = [](const char* name, const char* instructions) {
        return act(ProjectAction::edit(QString::fromUtf8(name), QString::fromUtf8(instructions)));
    };
    const auto invite = [](const char* email) {
        return act(ProjectAction::invite(QString::fromUtf8(email)));
    };
    const auto transfer = [](const char* to) {
        return act(ProjectAction::transfer(record(to)));
    };
    // A name is trimmed and must not be blank, while instructions keep their spaces and newline
    // and may be empty. An email is trimmed, keeps its case and needs no more than an @, so "@"
    // alone goes through. Ownership passes to an active member who isn't already the owner and
    // whose id is a UUID; the other three rows share one refusal.
    expectCases({
        {"a trimmed name, instructions as typed", edit(" Atlas \n", "  Be brief.\n"),
         Change{projectPath,
                QStringLiteral("PATCH"),
                json(R"({"name": "Atlas", "instructions": "  Be brief.\n"})"),
                {}}},
        {"empty instructions", edit("Atlas", ""),
         Change{projectPath,
                QStringLiteral("PATCH"),
                json(R"({"name": "Atlas", "instructions": ""})"),
                {}}},
        {"a blank name", edit(" \n\t", "x"), noName},
        {"an address, trimmed and in its case", invite("  Ada@Example.org\n"),
         post(projectPath + QStringLiteral("/members"), json(R"({"email": "Ada@Example.org"})"))},
        {"an address is not checked beyond its @", invite("@"),
         post(projectPath + QStringLiteral("/members"), json(R"({"email": "@"})"))},
        {"no @", invite("ada.example.org"), noEmail},
        {"nothing typed", invite("   "), noEmail},
        {"to an active member", transfer(activeMember),
         post(projectPath + QStringLiteral("/owner"),
              json(R"({"userId": "00000000-0000-4000-8000-0000000000b2"})"))},
        {"to someone invited", transfer(invitedMember), notActive},
        {"to the owner", transfer(ownerMember), notActive},
        {"to a member without a UUID", transfer(R"({"id": "b2", "role": "member",
                                                    "status": "active"})"),
         notActive},
    });
}

TEST(ProjectActionTest, RemovesMembersAndLetsAnyoneLeave)
{
    // Takes the project and the account explicitly, since the outcome here depends on who acts on
    // whom.
    const auto remove = [](const char* who, const char* project, const QString& actor) {
        return act(ProjectAction::remove(record(who)), project, actor);
    };
    // Expected in three rows: removal by the owner and leaving send the same request, and what
    // differs is who may send it.
    const Change removeActive =
        bodiless(QStringLiteral("DELETE"),
                 projectPath + QStringLiteral("/members/00000000-0000-4000-8000-0000000000b2"));
    // An owner may remove others, and a member may remove the entry that has their own id. Leaving
    // works even with the handed-over record, so it doesn't depend on the project's role or
    // ownerId. The owner's entry can't be removed, not even by the owner. An id must be a UUID as
    // a whole: with "/x" after it, the id would add a segment to the path.
    expectCases({
        {"the owner removes a member", remove(activeMember, ownedProject, owner), removeActive},
        {"the owner removes someone invited", remove(invitedMember, ownedProject, owner),
         bodiless(QStringLiteral("DELETE"),
                  projectPath + QStringLiteral("/members/00000000-0000-4000-8000-0000000000c3"))},
        {"a member leaves", remove(activeMember, joinedProject, member), removeActive},
        {"a member leaves a project whose record is outdated",
         remove(activeMember, handedOver, member), removeActive},
        {"a member removes someone else", remove(invitedMember, joinedProject, member),
         cannotRemove},
        {"nobody removes the owner", remove(ownerMember, ownedProject, owner), cannotRemove},
        {"a member without a UUID",
         remove(R"({"id": "b2", "role": "member"})", ownedProject, owner), cannotRemove},
        {"a member id with a path in it",
         remove(R"({"id": "00000000-0000-4000-8000-0000000000b2/x", "role": "member"})",
                ownedProject, owner),
         cannotRemove},
    });
}

TEST(ProjectActionTest, SwitchesASkillNamedByOnePathSegment)
{
    const auto skill = [](const QString& name, bool enabled) {
        return act(ProjectAction::skill(name, enabled));
    };
    // The name goes into the path exactly as given, without escaping, and the body holds just the
    // switch.
    const auto patched = [](const QString& name, bool enabled) {
        return Change{projectPath + QStringLiteral("/skills/") + name,
                      QStringLiteral("PATCH"),
                      QJsonObject{{QStringLiteral("enabled"), enabled}},
                      {}};
    };
    // A skill name isn't trimmed, unlike a project name, so " release notes " keeps both outer
    // spaces. One dot inside a name is fine, but a lone dot or two dots in a row are refused. The
    // slash, question mark, hash and percent sign are refused because they would change how the
    // path is read: "a?enabled=1" would end the path at "a", and "%2e%2e" decodes to two dots.
    expectCases({
        {"on", skill(QStringLiteral("deploy"), true), patched(QStringLiteral("deploy"), true)},
        {"off, spaces kept", skill(QStringLiteral(" release notes "), false),
         patched(QStringLiteral(" release notes "), false)},
        {"a single dot inside", skill(QStringLiteral("v1.2"), true),
         patched(QStringLiteral("v1.2"), true)},
        {"empty", skill(QString(), true), badSkill},
        {"a slash", skill(QStringLiteral("ops/deploy"), true), badSkill},
        {"two dots anywhere", skill(QStringLiteral("a..b"), true), badSkill},
        {"a lone dot", skill(QStringLiteral("."), true), badSkill},
        {"a backslash", skill(QStringLiteral("..\\x"), true), badSkill},
        {"a backslash alone", skill(QStringLiteral("a\\b"), true), badSkill},
        {"a question mark", skill(QStringLiteral("a?enabled=1"), true), badSkill},
        {"a hash", skill(QStringLiteral("a#b"), true), badSkill},
        {"a percent escape", skill(QStringLiteral("%2e%2e"), true), badSkill},
        {"a control character", skill(QStringLiteral("a\nb"), true), badSkill},
    });
}

} // namespace
