/*
 * Tests how ProjectsView loads project invitations, answers them and words a member's role. The
 * fake server starts with one invitation and drops it once it is answered, so an empty list proves
 * that the view reloaded. The fixture's refresh callback swaps in the project list that the server
 * would then show. Tests either await a whole load or answer, or start one and hold the server's
 * reply to look at the view in between.
 */
#include "app/projects/ProjectsView.h"
#include "tests/app/projects/ProjectsFixture.h"

namespace ProjectsViewTestLocal {

QJsonObject invitationFields(const QString& project, const QString& name)
{
    return {{u"projectId"_s, project},
            {u"projectName"_s, name},
            {u"invitedBy"_s, u"ana@example.org"_s}};
}

// The view is built by its member initializer, before the constructor body scripts any reply. That
// works because its callbacks read the fixture's state only when they are called.
class ProjectsViewTest : public ProjectsFixture
{
protected:
    ProjectsViewTest()
    {
        answerInvitations({invitationFields(projectId, u"Garden"_s)});
        vudi.on("POST", u"/api/project-invitations/"_s + projectId + u"/accept"_s,
                [this](const FakeRequest&) { return answered(); });
        vudi.on("DELETE", u"/api/project-invitations/"_s + projectId,
                [this](const FakeRequest&) { return answered(); });
        // The list that a refresh installs. It holds one project, so a test that starts with none
        // can tell that the refresh ran.
        projectsAfterRefresh = {Record({{u"id"_s, projectId}, {u"name"_s, u"Garden"_s}})};
    }

    // The server forgets an invitation once it is answered.
    FakeReply answered()
    {
        answerInvitations({});
        return FakeReply::json(200, QJsonObject{{u"ok"_s, true}});
    }

    // Each call replaces the whole earlier reply, including an error set by a test.
    void answerInvitations(const QList<QJsonObject>& invitations)
    {
        QJsonArray array;
        for (const QJsonObject& invitation : invitations)
            array.append(invitation);
        vudi.on("GET", u"/api/project-invitations"_s,
                FakeReply::json(200, QJsonObject{{u"invitations"_s, array}}));
    }

    Record invitation(const QString& project = projectId)
    {
        return Record(invitationFields(project, u"Garden"_s));
    }

    std::unique_ptr<ProjectsView> view = std::make_unique<ProjectsView>(request());
};

TEST_F(ProjectsViewTest, AnAnswerGoesToTheProjectsPathThenRefreshesAndReloadsOverAnOldProblem)
{
    const struct
    {
        bool accept;
        QString written;
    } cases[] = {
        {true, u"POST /api/project-invitations/"_s + projectId + u"/accept"_s},
        {false, u"DELETE /api/project-invitations/"_s + projectId},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.written.toStdString());
        // Both cases use the same view and fixture, so the count and the project list are reset to
        // make each case prove its own refresh.
        refreshes = 0;
        projects = {};
        answerInvitations({invitationFields(projectId, u"Garden"_s)});
        awaitTask(view->load());
        // Prepares the old problem: the first load shows the invitation, the second fails. The
        // view then holds both the error and the invitation, and a successful answer must clear
        // the two.
        vudi.on("GET", u"/api/project-invitations"_s, FakeReply::error(500, u"Down"_s, u"down"_s));
        awaitTask(view->load());
        ASSERT_EQ(view->problem(), u"Down"_s);
        ASSERT_EQ(view->invitations().size(), 1);
        answerInvitations({invitationFields(projectId, u"Garden"_s)});

        // Marks where this case begins, so writes leaves out the answer sent by the previous one.
        const qsizetype before = vudi.requests().size();
        awaitTask(view->respond(invitation(), entry.accept));
        EXPECT_EQ(writes(before), QStringList{entry.written});
        EXPECT_EQ(refreshes, 1);
        EXPECT_EQ(view->projects().size(), 1);
        EXPECT_TRUE(view->invitations().isEmpty());
        EXPECT_EQ(view->problem(), std::nullopt);
        EXPECT_FALSE(view->busy());
    }
}

TEST_F(ProjectsViewTest, AFailedLoadKeepsTheInvitationsShown)
{
    awaitTask(view->load());
    vudi.on("GET", u"/api/project-invitations"_s, FakeReply::error(503, u"Busy"_s, u"busy"_s));
    awaitTask(view->load());
    EXPECT_EQ(view->invitations().size(), 1);
    EXPECT_EQ(view->problem(), u"Busy"_s);
}

TEST_F(ProjectsViewTest, ARefusedOrFailedAnswerShowsItsSentenceAndKeepsTheInvitation)
{
    // Replaces the accepting reply from the constructor, so a well-formed answer is sent and
    // refused.
    vudi.on("POST", u"/api/project-invitations/"_s + projectId + u"/accept"_s,
            FakeReply::error(409, u"Already a member."_s, u"conflict"_s));
    // The first two ids are not UUIDs, so the view refuses them itself and writes nothing. The
    // third is sent and shows the server's own sentence. In all three the invitation stays and no
    // refresh runs.
    const struct
    {
        QString project;
        QString sentence;
        QStringList written;
    } cases[] = {
        {u"not-a-uuid"_s, u"Invitation is no longer available."_s, {}},
        {u"../admin"_s, u"Invitation is no longer available."_s, {}},
        {projectId,
         u"Already a member."_s,
         {u"POST /api/project-invitations/"_s + projectId + u"/accept"_s}},
    };
    awaitTask(view->load());
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.project.toStdString());
        const qsizetype before = vudi.requests().size();
        awaitTask(view->respond(invitation(entry.project), true));
        EXPECT_EQ(writes(before), entry.written);
        EXPECT_EQ(view->problem(), entry.sentence);
        EXPECT_FALSE(view->busy());
        EXPECT_EQ(view->invitations().size(), 1);
        EXPECT_EQ(refreshes, 0);
    }
}

TEST_F(ProjectsViewTest, TheListIsOffWhileAnAnswerIsSentAndASecondAnswerIsNotSent)
{
    // A held reply keeps the answer in flight until releaseAll, so the busy state can be observed
    // without racing the server.
    vudi.on("POST", u"/api/project-invitations/"_s + projectId + u"/accept"_s,
            FakeReply::json(200, QJsonObject{}).held());
    view->startRespond(invitation(), true);
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    EXPECT_TRUE(view->busy());
    // Declining would be a DELETE, so if this second answer were sent it would show up in the
    // writes below.
    view->startRespond(invitation(), false);
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    EXPECT_EQ(writes(),
              QStringList{u"POST /api/project-invitations/"_s + projectId + u"/accept"_s});
}

TEST_F(ProjectsViewTest, AnAnswerStillRefreshesTheWorkspaceWhenThePageHasClosed)
{
    vudi.on("POST", u"/api/project-invitations/"_s + projectId + u"/accept"_s,
            FakeReply::json(200, QJsonObject{}).held());
    view->startRespond(invitation(), true);
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // The page is destroyed with its answer still in flight. The refresh must run all the same,
    // because the server has accepted the answer and the workspace has to show the project.
    view.reset();
    vudi.releaseAll();
    EXPECT_TRUE(waitUntil([&] { return refreshes == 1; }));
}

TEST_F(ProjectsViewTest, RolesShowEachWordCapitalised)
{
    // The rest of each word is lowered too, so "ADMIN" becomes "Admin", and each word of "co
    // owner" gets its own capital. An empty role stays empty.
    const struct
    {
        QString role;
        QString shown;
    } cases[] = {{u"owner"_s, u"Owner"_s},
                 {u"member"_s, u"Member"_s},
                 {u"co owner"_s, u"Co Owner"_s},
                 {u"ADMIN"_s, u"Admin"_s},
                 {QString(), QString()}};
    for (const auto& entry : cases)
        EXPECT_EQ(ProjectsView::roleText(Record({{u"role"_s, entry.role}})), entry.shown)
            << entry.role.toStdString();
}

} // namespace ProjectsViewTestLocal
