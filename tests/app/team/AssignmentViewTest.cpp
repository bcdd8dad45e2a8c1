/*
 * Checks how an AssignmentView turns a draft into a task request, and when it refuses to. Setters
 * change the draft, canReview() and target() are read from the draft together with the workspace's
 * computers and folders, and send() posts the result or leaves a sentence in activity(). The
 * workspace lists are shared state: they are filled before each test, and some tests swap them or
 * the server's answer midway to show that a choice made earlier is judged again.
 */
#include "app/team/AssignmentView.h"
#include "tests/app/team/TeamFixture.h"
#include "tests/support/AsRead.h"

#include <QJsonDocument>

namespace AssignmentViewTestLocal {

class AssignmentViewTest : public TeamFixture
{
protected:
    // Gives each test one available computer and one folder, so a computer destination has
    // something to offer. A test that needs the computer gone replaces the list itself.
    AssignmentViewTest()
    {
        PartWrites::setDevices(*workspace, {Record(computer(true))});
        PartWrites::setFolders(*workspace, {Record(folder())});
    }

    QString tasksPath(const QString& agent) const
    {
        return u"/api/agents/"_s + agent + u"/tasks"_s;
    }

    void answerTask(const QString& agent, const QJsonObject& answer)
    {
        vudi.on("POST", tasksPath(agent), FakeReply::json(200, answer));
    }

    // Keeps the posts to one coworker's task path, in sending order. A send may also read the
    // computer and folder lists, so counting everything received would not count tasks.
    QList<QJsonObject> sentBodies(const QString& agent) const
    {
        QList<QJsonObject> bodies;
        for (const FakeRequest& sent : received())
            if (sent.method == "POST" && sent.path == tasksPath(agent))
                bodies.append(QJsonDocument::fromJson(sent.body).object());
        return bodies;
    }

    static QJsonObject created()
    {
        return {{u"task"_s, QJsonObject{{u"id"_s, teamTaskId}, {u"title"_s, u"Docs"_s}}}};
    }
};

TEST_F(AssignmentViewTest, AnEditRenewsTheKeyAndAnUnchangedResendReusesIt)
{
    AssignmentView view(request(), Record(leadAgent()));
    // The draft has a key before the first edit, which is what the next comparison relies on.
    const QString first = view.draft().requestID;
    view.setObjective(u"Tidy the docs"_s);
    const QString edited = view.draft().requestID;
    EXPECT_NE(edited, first);
    // Setting the same text again is no edit, so the key has to stay.
    view.setObjective(u"Tidy the docs"_s);
    EXPECT_EQ(view.draft().requestID, edited);

    // The reply is a 200 whose task has no id, so the view cannot tell whether the task exists.
    // That is the case where a repeated send must carry the same key.
    answerTask(leadId, QJsonObject{{u"task"_s, QJsonObject()}});
    forgetRequests();
    awaitTask(view.send());
    awaitTask(view.send());
    // One added character makes this a different task, so the third body needs a new key while the
    // first two share the edited one.
    view.setObjective(u"Tidy the docs!"_s);
    awaitTask(view.send());

    const QList<QJsonObject> bodies = sentBodies(leadId);
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_EQ(bodies.at(0).value(u"requestKey"_s).toString(), edited);
    EXPECT_EQ(bodies.at(1).value(u"requestKey"_s).toString(), edited);
    EXPECT_NE(bodies.at(2).value(u"requestKey"_s).toString(), edited);
    EXPECT_EQ(view.activity().problem(),
              u"Task could not be confirmed. Retry without changing the instructions."_s);
    // A send without confirmation leaves nothing submitted and keeps the text for another try.
    EXPECT_EQ(view.submitted(), std::nullopt);
    EXPECT_EQ(view.draft().objective, u"Tidy the docs!"_s);
}

TEST_F(AssignmentViewTest, ASpecialistSendsToItsOwnPlaceWithItsProjectAndTrimmedCriteria)
{
    QJsonObject agent = specialistAgent();
    // The project id sits only on the coworker's record, so finding it in the body shows that
    // send() copies it from there.
    agent.insert(u"projectId"_s, u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s);
    AssignmentView view(request(), Record(agent));
    EXPECT_EQ(view.draft().destination, u"specialist"_s);
    EXPECT_FALSE(view.lead());
    view.setObjective(u"  Read the papers \n"_s);
    // Criteria are split by line, trimmed and stripped of blanks: the five pieces "a", "", "  b
    // ", "   " and their breaks come out as just "a" and "b".
    view.setAcceptance(u"a\n\n  b  \n   "_s);
    answerTask(specialistId, created());
    forgetRequests();
    awaitTask(view.send());

    const QList<QJsonObject> bodies = sentBodies(specialistId);
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(bodies.at(0).value(u"destination"_s).toString(), u"specialist"_s);
    EXPECT_EQ(bodies.at(0).value(u"objective"_s).toString(), u"Read the papers"_s);
    EXPECT_EQ(bodies.at(0).value(u"acceptance"_s).toArray(), (QJsonArray{u"a"_s, u"b"_s}));
    EXPECT_EQ(bodies.at(0).value(u"projectId"_s).toString(),
              u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s);
    ASSERT_TRUE(view.submitted());
    EXPECT_EQ(view.submitted()->id(), teamTaskId);
}

TEST_F(AssignmentViewTest, ReviewNeedsAnObjectiveAndOnAComputerAnOfferedFolder)
{
    AssignmentView view(request(), Record(leadAgent()));
    EXPECT_FALSE(view.canReview());
    // Text made only of white space counts as no objective.
    view.setObjective(u" \n\t"_s);
    EXPECT_FALSE(view.canReview());
    view.setObjective(u"Fix the build"_s);
    EXPECT_TRUE(view.canReview());
    EXPECT_EQ(view.target(), u"Tavro"_s);

    // Moving to the computer takes back the readiness won above, because no folder is chosen yet.
    // Until one is, target() goes on naming Tavro.
    view.setDestination(u"device_voda"_s);
    EXPECT_FALSE(view.canReview());
    EXPECT_EQ(view.target(), u"Tavro"_s);
    ASSERT_EQ(view.folders().size(), 1);
    view.setFolder(teamFolderId);
    EXPECT_TRUE(view.canReview());
    // The words join computer, folder and mode. A new worktree is the default, and
    // setWorktree(false) below changes only the last part.
    EXPECT_EQ(asRead(view.target()), u"Desk · ~/src/app · New worktree"_s);
    view.setWorktree(false);
    EXPECT_EQ(asRead(view.target()), u"Desk · ~/src/app · Direct edits"_s);

    // Only the workspace changes here, not the draft. With its computer unavailable the folder is
    // no longer offered, so the folder chosen before stops counting and review closes again.
    PartWrites::setDevices(*workspace, {Record(computer(false))});
    EXPECT_TRUE(view.folders().isEmpty());
    EXPECT_FALSE(view.canReview());
}

TEST_F(AssignmentViewTest, AComputerTaskReadsTheListsAgainBeforeItIsBuilt)
{
    AssignmentView view(request(), Record(leadAgent()));
    view.setObjective(u"Fix the build"_s);
    view.setDestination(u"device_voda"_s);
    view.setFolder(teamFolderId);
    view.setWorktree(false);

    // The computer went offline since the folder was chosen.
    answerLists(false);
    // The task path would accept a post, so an empty list of bodies below can only mean that the
    // view stopped by itself after reading the lists.
    answerTask(leadId, created());
    forgetRequests();
    awaitTask(view.send());
    EXPECT_TRUE(sentBodies(leadId).isEmpty());
    EXPECT_EQ(
        view.activity().problem(),
        u"Use your personal Tavro with a connected computer and a locally approved folder."_s);

    // The draft is not touched between the two sends. The fresh lists alone turn the refusal into
    // a request, which shows that the lists are read on each send and not kept from the first.
    answerLists(true);
    awaitTask(view.send());
    const QList<QJsonObject> bodies = sentBodies(leadId);
    ASSERT_EQ(bodies.size(), 1);
    // The mode is "direct" because the worktree was switched off above.
    EXPECT_EQ(bodies.at(0).value(u"target"_s).toObject(),
              (QJsonObject{{u"deviceId"_s, teamDeviceId},
                           {u"workspaceId"_s, teamFolderId},
                           {u"mode"_s, u"direct"_s}}));
    EXPECT_TRUE(view.submitted());
}

// The request action's refusals, in its order, reach the error line without a request.
TEST_F(AssignmentViewTest, RefusalsKeepTheDraftAndSendNothing)
{
    // One refusal: the coworker, the draft's objective and destination, and the sentence expected
    // for them. The name only labels a failing case in the trace.
    struct Case
    {
        const char* name;
        QJsonObject agent;
        QString objective;
        QString destination;
        QString sentence;
    };
    QJsonObject paused = leadAgent();
    paused.insert(u"state"_s, u"paused"_s);
    // A lead that carries a project id does not count as the personal one, so it may not send to a
    // computer even when the computer and the folder are fine.
    QJsonObject projectLead = leadAgent();
    projectLead.insert(u"projectId"_s, u"p1"_s);
    const std::vector<Case> cases{
        {"blank objective", leadAgent(), u"  "_s, u"private"_s,
         u"Select an active teammate and enter a task."_s},
        {"paused coworker", paused, u"Go"_s, u"private"_s,
         u"Select an active teammate and enter a task."_s},
        {"lead to a specialist's place", leadAgent(), u"Go"_s, u"specialist"_s,
         u"Select the correct teammate for this destination."_s},
        {"project lead on a computer", projectLead, u"Go"_s, u"device_voda"_s,
         u"Use your personal Tavro with a connected computer and a locally approved folder."_s},
    };
    // The lists report the computer as available, so in the last case it gives no reason to
    // refuse.
    answerLists(true);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        AssignmentView view(request(), Record(entry.agent));
        view.setObjective(entry.objective);
        view.setDestination(entry.destination);
        // A folder is set in every case, even where the destination needs none, so a missing
        // folder is never what causes the refusal.
        view.setFolder(teamFolderId);
        // The copy is taken after the setters and before send(), so the comparison at the end
        // covers just what the refused send did.
        const Assignment before = view.draft();
        forgetRequests();
        awaitTask(view.send());
        EXPECT_TRUE(sentBodies(leadId).isEmpty());
        EXPECT_EQ(view.activity().problem(), entry.sentence);
        EXPECT_EQ(view.draft(), before);
    }
}

} // namespace AssignmentViewTestLocal
