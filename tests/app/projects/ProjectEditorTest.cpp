/*
 * Checks the settings page of a project: who counts as its owner, what may be done with each
 * member, and how changes are sent and followed up. An editor is built from a project record and
 * compares it with the fixture's account, so the account has to be set before ownership is asked
 * for. Each accepted change writes once and refreshes the workspace; after that the page either
 * finishes or reads its members and skills again. A refused change stops before any request.
 */
#include "app/projects/ProjectEditor.h"
#include "tests/app/projects/ProjectsFixture.h"

#include "client/async/TaskSlot.h"

namespace ProjectEditorTestLocal {

const QString selfId = u"3e2d1c0b-9a8f-4e7d-8c6b-5a4f3e2d1c0b"_s;
const QString otherId = u"7f6e5d4c-3b2a-4190-8f7e-6d5c4b3a2918"_s;
const QString base = u"/api/projects/"_s + projectId;

// The email follows from the id: `selfId` gets the account's own address, any other id gets the
// second one.
Record member(const QString& id, const QString& role, const QString& status)
{
    return Record({{u"id"_s, id},
                   {u"email"_s, id == selfId ? u"me@example.org"_s : u"bo@example.org"_s},
                   {u"role"_s, role},
                   {u"status"_s, status}});
}

// Role and owner id are separate arguments so that a test can make them contradict each other.
Record projectFor(const QString& role, const QString& ownerId)
{
    return Record({{u"id"_s, projectId},
                   {u"name"_s, u"Garden"_s},
                   {u"instructions"_s, u"Water daily."_s},
                   {u"role"_s, role},
                   {u"ownerId"_s, ownerId}});
}

class ProjectEditorTest : public ProjectsFixture
{
protected:
    // The account's id is what makes `selfId` stand for the current user. Every write a test may
    // submit gets a plain success here, so a test registers its own reply only to change an
    // outcome.
    ProjectEditorTest()
    {
        account = Record({{u"id"_s, selfId}});
        vudi.on("GET", base + u"/members"_s,
                FakeReply::json(
                    200, QJsonObject{{u"members"_s, QJsonArray{QJsonObject{{u"id"_s, otherId}}}}}));
        vudi.on("GET", base + u"/skills"_s,
                FakeReply::json(
                    200, QJsonObject{{u"skills"_s, QJsonArray{QJsonObject{{u"id"_s, u"s1"_s}}}}}));
        const FakeReply ok = FakeReply::json(200, QJsonObject{{u"ok"_s, true}});
        vudi.on("PATCH", base, ok);
        vudi.on("POST", base + u"/members"_s, ok);
        vudi.on("POST", base + u"/owner"_s, ok);
        vudi.on("DELETE", base + u"/members/"_s + selfId, ok);
        vudi.on("DELETE", base + u"/members/"_s + otherId, ok);
        vudi.on("PATCH", base + u"/skills/s1"_s, ok);
    }

    // The name is filled in by hand, so `save()` and the questions that mention the project start
    // from a page with a name in it.
    std::unique_ptr<ProjectEditor> editor(const Record& project)
    {
        auto made = std::make_unique<ProjectEditor>(request(), project);
        made->setName(project.text(u"name"_s));
        return made;
    }

    // `from` is an index into all requests so far. Passing the count taken before an action leaves
    // only the reads which that action caused.
    QStringList gets(qsizetype from) const
    {
        QStringList shown;
        for (const FakeRequest& request : vudi.requests().mid(from))
            if (request.method == "GET")
                shown.append(request.path);
        return shown;
    }
};

TEST_F(ProjectEditorTest, OnlyAnOwnerRecordForThisAccountMakesTheOwner)
{
    // Both conditions must hold: the role is "owner" and the owner id is this account's. An empty
    // owner id does not pass on the strength of the role.
    const struct
    {
        QString role;
        QString ownerId;
        bool owner;
    } cases[] = {{u"owner"_s, selfId, true},
                 {u"owner"_s, otherId, false},
                 {u"member"_s, selfId, false},
                 {u"owner"_s, QString(), false}};
    for (const auto& entry : cases)
        EXPECT_EQ(editor(projectFor(entry.role, entry.ownerId))->owner(), entry.owner)
            << entry.role.toStdString() << ' ' << entry.ownerId.toStdString();
}

TEST_F(ProjectEditorTest, MemberMenusFollowOwnershipRoleAndStatus)
{
    // Ownership can go to an active member only, so an invited one can be removed but not made
    // owner. On one's own row a plain member may leave, whereas the owner gets no menu at all and
    // has to transfer the project first.
    const struct
    {
        const char* name;
        bool owner;
        Record member;
        bool menu;
        bool transfer;
        QString remove;
    } cases[] = {
        {"owner's own row", true, member(selfId, u"owner"_s, u"active"_s), false, false, {}},
        {"owner, active member", true, member(otherId, u"member"_s, u"active"_s), true, true,
         u"Remove access"_s},
        {"owner, invited member", true, member(otherId, u"member"_s, u"invited"_s), true, false,
         u"Remove access"_s},
        {"member, own row", false, member(selfId, u"member"_s, u"active"_s), true, false,
         u"Leave project"_s},
        {"member, another member",
         false,
         member(otherId, u"member"_s, u"active"_s),
         false,
         false,
         {}},
        {"member, the owner", false, member(otherId, u"owner"_s, u"active"_s), false, false, {}},
    };
    // The second project belongs to `otherId`, so the same account looks at the rows once as owner
    // and once as member.
    const auto asOwner = editor(projectFor(u"owner"_s, selfId));
    const auto asMember = editor(projectFor(u"member"_s, otherId));
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const ProjectEditor::MemberActions offered =
            (entry.owner ? asOwner : asMember)->actions(entry.member);
        EXPECT_EQ(offered.menu, entry.menu);
        EXPECT_EQ(offered.transfer, entry.transfer);
        EXPECT_EQ(offered.remove, entry.remove);
    }
}

TEST_F(ProjectEditorTest, RowsAndQuestionsNameTheMemberAndTheProject)
{
    const auto page = editor(projectFor(u"owner"_s, selfId));
    // The name is present but empty, which has to fall back to the email just as a missing name
    // would.
    const Record invited({{u"name"_s, QString()},
                          {u"email"_s, u"bo@example.org"_s},
                          {u"role"_s, u"member"_s},
                          {u"status"_s, u"invited"_s}});
    EXPECT_EQ(ProjectEditor::memberName(invited), u"bo@example.org"_s);
    // For an invitation the status is shown instead of the role; for an active member it is the
    // role.
    EXPECT_EQ(ProjectEditor::memberDetail(invited), u"Invited"_s);
    EXPECT_EQ(ProjectEditor::memberDetail(member(selfId, u"owner"_s, u"active"_s)), u"Owner"_s);
    page->setEmail(u"bo@example.org"_s);
    EXPECT_EQ(page->inviteQuestion(),
              u"Invite bo@example.org to join Garden and access shared chats and files?"_s);
    EXPECT_EQ(page->transferQuestion(invited),
              u"Make bo@example.org the owner of Garden? You will become a member."_s);
    EXPECT_EQ(page->removeQuestion(invited), u"Remove bo@example.org from Garden?"_s);
}

TEST_F(ProjectEditorTest, LoadsMembersThenSkillsAndAFailedMembersLoadSkipsTheSkills)
{
    const auto page = editor(projectFor(u"member"_s, otherId));
    awaitTask(page->load());
    EXPECT_EQ(gets(0), (QStringList{base + u"/members"_s, base + u"/skills"_s}));
    EXPECT_EQ(page->members().size(), 1);
    EXPECT_EQ(page->skills().size(), 1);

    // Replaces the good reply from the constructor, so the second load fails at its first step.
    vudi.on("GET", base + u"/members"_s, FakeReply::error(403, u"Not a member."_s, u"no"_s));
    const qsizetype before = vudi.requests().size();
    awaitTask(page->load());
    EXPECT_EQ(gets(before), QStringList{base + u"/members"_s});
    EXPECT_EQ(page->problem(), u"Not a member."_s);
    // The skills from the first load stay, because the failed load ended before asking for them.
    EXPECT_EQ(page->skills().size(), 1);
}

TEST_F(ProjectEditorTest, AChangeRefreshesTheWorkspaceThenClosesOrReloads)
{
    using Submit = std::function<QCoro::Task<void>(ProjectEditor&)>;
    // `closes` is true where the account gives something up or is done: saving, handing over the
    // project, or leaving it. Removing someone else uses the same method as leaving, and only the
    // member's id tells the two apart.
    const struct
    {
        const char* name;
        Submit submit;
        QString written;
        bool closes;
    } cases[] = {
        {"save", [](ProjectEditor& page) { return page.save(); }, u"PATCH "_s + base, true},
        {"transfer",
         [](ProjectEditor& page) {
             return page.transfer(member(otherId, u"member"_s, u"active"_s));
         },
         u"POST "_s + base + u"/owner"_s, true},
        {"leave",
         [](ProjectEditor& page) { return page.remove(member(selfId, u"member"_s, u"active"_s)); },
         u"DELETE "_s + base + u"/members/"_s + selfId, true},
        {"remove another",
         [](ProjectEditor& page) { return page.remove(member(otherId, u"member"_s, u"active"_s)); },
         u"DELETE "_s + base + u"/members/"_s + otherId, false},
        {"invite", [](ProjectEditor& page) { return page.invite(); },
         u"POST "_s + base + u"/members"_s, false},
        {"skill by id",
         [](ProjectEditor& page) {
             // The record has both an id and a name, and the expected path ends in "s1", so the
             // name "Research" must not end up in it.
             return page.setSkill(Record({{u"id"_s, u"s1"_s}, {u"name"_s, u"Research"_s}}), true);
         },
         u"PATCH "_s + base + u"/skills/s1"_s, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The fixture's counter outlives each case, so it starts again from zero to make the exact
        // count below valid.
        refreshes = 0;
        const auto page = editor(projectFor(u"owner"_s, selfId));
        page->setEmail(u" bo@example.org "_s);
        int finished = 0;
        QObject::connect(page.get(), &ProjectEditor::finished, [&] { ++finished; });
        const qsizetype before = vudi.requests().size();
        awaitTask(entry.submit(*page));
        EXPECT_EQ(writes(before), QStringList{entry.written});
        EXPECT_EQ(page->problem(), std::nullopt);
        EXPECT_EQ(refreshes, 1);
        EXPECT_EQ(finished, entry.closes ? 1 : 0);
        EXPECT_EQ(page->email().isEmpty(), !entry.closes);
        // Two reads are the members and the skills of the reload; a closing page needs neither.
        EXPECT_EQ(gets(before).size(), entry.closes ? 0 : 2);
        EXPECT_FALSE(page->busy());
    }
}

TEST_F(ProjectEditorTest, ARefusedChangeSendsNothingAndKeepsWhatWasTyped)
{
    const auto page = editor(projectFor(u"owner"_s, selfId));
    // White space alone counts as no email. The field keeps its three blanks, so a refusal does
    // not alter what was typed.
    page->setEmail(u"   "_s);
    awaitTask(page->invite());
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(page->problem(), u"Enter an account email."_s);
    EXPECT_EQ(page->email(), u"   "_s);
    EXPECT_EQ(refreshes, 0);

    // The role says owner but the id is someone else's. `save()` checks ownership itself, so it
    // refuses without a request.
    const auto asMember = editor(projectFor(u"owner"_s, otherId));
    awaitTask(asMember->save());
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(asMember->problem(), u"Only the project owner can make this change."_s);
}

TEST_F(ProjectEditorTest, AChangeStillRefreshesTheWorkspaceWhenThePageHasClosed)
{
    // Holding the reply keeps the save suspended between its request and its follow-up, which is
    // when the page goes away.
    vudi.on("PATCH", base, FakeReply::json(200, QJsonObject{}).held());
    auto page = editor(projectFor(u"owner"_s, selfId));
    runDetached(page->save(), u"saving"_s);
    // The request must have reached the server before the page is destroyed, otherwise the test
    // would not cover a change already under way.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    page.reset();
    vudi.releaseAll();
    // The change has taken effect on the server, so the rest of the workspace must hear of it even
    // though the editor is gone. The follow-up therefore cannot rely on the page still being
    // alive.
    EXPECT_TRUE(waitUntil([&] { return refreshes == 1; }));
}

} // namespace ProjectEditorTestLocal
