/*
 * Walks through the skills and routines screens as a person would, clicking named widgets in a
 * real window over the fake server. The fixture registers the window, team and skill screens and
 * the server's answers before it builds the window, and the helpers wait for widgets by object
 * name, because screens fill in after their requests come back. A test opens the team home,
 * follows buttons from there, and then checks visible texts and the number of requests. Answers
 * that an action will trigger have to be set before the click. Some steps also save screenshots.
 */
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/skills/SkillScreens.h"
#include "app/team/TeamScreens.h"
#include "app/team/TeamViewWidget.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/team/TeamFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/PinnedZone.h"
#include "tests/support/Screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace SkillsWidgetTestLocal {

const QString draftId = u"8d7c6b5a-4938-4271-a6b5-c4d3e2f1a0b9"_s;
const QString savedId = u"2e3f4a5b-6c7d-4e8f-9a0b-1c2d3e4f5a6b"_s;
const QString projectId = u"4c3b2a19-0817-4f6e-9d5c-4b3a29180716"_s;
const QString routineId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;

// There is no body here; the text shown in the review comes from the detail answer that
// `answerSkills` sets up.
QJsonObject draftSkill(const QString& id)
{
    return {{u"id"_s, id},
            {u"name"_s, u"Release notes"_s},
            {u"description"_s, u"Writes the notes of a release from its merged changes"_s},
            {u"status"_s, u"draft"_s},
            {u"revision"_s, QString(64, u'c')},
            {u"canEdit"_s, true},
            {u"canActivate"_s, true},
            {u"canDiscard"_s, true}};
}

// The skills area reached the way a person reaches it: the team home's buttons, and a finished
// task's "Save as skill".
class SkillsWidgetTest : public TeamFixture
{
protected:
    // Screens and answers come first: the window is given the registry and may ask the server as
    // soon as it exists.
    SkillsWidgetTest()
    {
        registerWindowScreens(registry);
        registerTeamScreens(registry);
        registerSkillScreens(registry);
        answerTeam();
        PartWrites::setProjects(
            *workspace, {Record(QJsonObject{{u"id"_s, projectId}, {u"name"_s, u"Garden"_s}})});
        answerSkills({draftSkill(draftId),
                      QJsonObject{{u"id"_s, u"6a5b4c3d-2e1f-4a0b-9c8d-7e6f5a4b3c2d"_s},
                                  {u"name"_s, u"Plant beds"_s},
                                  {u"status"_s, u"active"_s},
                                  {u"enabled"_s, true},
                                  {u"projectId"_s, projectId}},
                      QJsonObject{{u"id"_s, u"3f2e1d0c-9b8a-4776-8554-433221100fed"_s},
                                  {u"name"_s, u"Weekly digest"_s},
                                  {u"status"_s, u"active"_s},
                                  {u"enabled"_s, false},
                                  {u"description"_s, u"Summarises the week"_s}}});
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), registry);
        window->resize(1000, 700);
        window->show();
    }

    // The window was built on the workspace and the registry of the base fixture, so it has to go
    // before them.
    ~SkillsWidgetTest() override { window.reset(); }

    // Every id gets a detail with the same body, so a newly saved version shows this text again
    // and not the edited one. A second call sets a new list.
    void answerSkills(const QList<QJsonObject>& skills)
    {
        QJsonArray list;
        for (const QJsonObject& skill : skills) {
            list.append(skill);
            const QString id = skill.value(u"id"_s).toString();
            vudi.on("GET", u"/api/agent-skills/"_s + id,
                    FakeReply::json(
                        200, QJsonObject{{u"skill"_s,
                                          QJsonObject{{u"id"_s, id},
                                                      {u"body"_s, u"# Release notes\n\nList "
                                                                  u"each merged change."_s}}}}));
        }
        vudi.on("GET", u"/api/agent-skills"_s,
                FakeReply::json(200, QJsonObject{{u"skills"_s, list}}));
    }

    // The visible widget of that name, now.
    template <class T = QWidget> static T* visible(const QString& name)
    {
        T* found = nullptr;
        // Sheets and message boxes are windows of their own, so a search below the main window
        // alone would miss them.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // `findChildren` does not include the widget it is called on, so a window that bears
            // the name itself is tested separately.
            if (T* itself = qobject_cast<T*>(top);
                itself && top->objectName() == name && top->isVisible())
                found = itself;
            // Hidden widgets of the same name, such as those on a covered page, are passed over.
            // If several are visible, the last one found wins.
            for (T* child : top->findChildren<T*>(name))
                if (child->isVisible())
                    found = child;
        }
        return found;
    }

    // Waits for the widget and gives null if it does not turn up in time, so a result that is used
    // further should be asserted first.
    template <class T = QWidget> T* shown(const QString& name)
    {
        T* found = nullptr;
        waitUntil([&] { return (found = visible<T>(name)) != nullptr; });
        return found;
    }

    void openTeam()
    {
        window->findChild<QPushButton*>(u"open-team"_s)->click();
        // A fatal assertion leaves just this helper, not the test that called it. The coworker's
        // row shows that the team has loaded.
        ASSERT_TRUE(shown(u"team-agent-"_s + leadId));
        window->sheetHost()->resize(620, 700);
    }

    // The team's "Manage team" screen, with these routines on the server.
    void openManageTeam(const QJsonArray& routines)
    {
        // Set before the screen opens, since opening it is what requests the routines.
        vudi.on("GET", u"/api/agent-routines"_s,
                FakeReply::json(200, QJsonObject{{u"routines"_s, routines}}));
        openTeam();
        shown<QPushButton>(u"team-manage"_s)->click();
    }

    // Counts by method, because reads and writes of a skill share the same path.
    qsizetype sentTo(const QByteArray& method, const QString& path) const
    {
        qsizetype count = 0;
        for (const FakeRequest& request : vudi.requestsTo(path))
            count += request.method == method ? 1 : 0;
        return count;
    }

    std::unique_ptr<ClientViewWidget> window;
};

TEST_F(SkillsWidgetTest, APersonReviewsAndSavesADraftFromTheTeamHomesSkills)
{
    openTeam();
    shown<QPushButton>(u"team-skills"_s)->click();
    auto* row = shown<QAbstractButton>(u"skill-"_s + draftId);
    ASSERT_TRUE(row);
    // The row's value label is named after the row with "-value" added.
    auto* state = shown<QLabel>(u"skill-"_s + draftId + u"-value"_s);
    EXPECT_EQ(state->text(), u"Review draft"_s);
    row->window()->resize(620, 640);
    saveScreenshot(*row->window(), u"skills-list"_s);

    row->click();
    auto* body = shown<QPlainTextEdit>(u"skill-body"_s);
    ASSERT_TRUE(body);
    // The editor appears before its text has arrived. Typing into it earlier would mix the edit
    // with the load.
    ASSERT_TRUE(waitUntil([&] { return !body->toPlainText().isEmpty(); }));
    auto* save = shown<QPushButton>(u"skill-save"_s);
    auto* activate = shown<QPushButton>(u"skill-activate"_s);
    // Unedited, the draft can be activated but not saved. The edit below turns this round, so that
    // nobody activates a version without the changes on screen.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(activate->isEnabled());
    EXPECT_EQ(shown<QLabel>(u"skill-caption"_s)->text(),
              u"Personal \u00b7 only you \u00b7 Draft"_s);
    saveScreenshot(*body->window(), u"skill-review"_s);

    body->appendPlainText(u"Leave out internal ticket numbers."_s);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(activate->isEnabled());
    // The saved version has an id of its own. Both it and its detail are on the server before the
    // click, because the review goes on to load them.
    QJsonObject saved = draftSkill(savedId);
    answerSkills({draftSkill(draftId), saved});
    vudi.on("PATCH", u"/api/agent-skills/"_s + draftId,
            FakeReply::json(200, QJsonObject{{u"skill"_s, QJsonObject{{u"id"_s, savedId}}}}));
    save->click();
    // A request for the new id shows that the review has moved on to the saved version.
    ASSERT_TRUE(waitUntil([&] { return sentTo("GET", u"/api/agent-skills/"_s + savedId) == 1; }));
    // The buttons are the same widgets as before. They return to the unedited state once the new
    // version's text has replaced the edit.
    EXPECT_TRUE(waitUntil([&] { return !save->isEnabled() && activate->isEnabled(); }));
}

TEST_F(SkillsWidgetTest, APersonDiscardsADraftSavedFromAFinishedTask)
{
    // The task is completed, the state from which this test expects the "Save as skill" button.
    vudi.on("GET", u"/api/agent-tasks/"_s + teamTaskId,
            FakeReply::json(
                200, QJsonObject{{u"task"_s, QJsonObject{{u"id"_s, teamTaskId},
                                                         {u"revision"_s, 3},
                                                         {u"objective"_s, u"Write the notes"_s},
                                                         {u"state"_s, u"completed"_s}}}}));
    vudi.on("GET", u"/api/agent-tasks/"_s + teamTaskId + u"/events"_s,
            FakeReply::json(200, QJsonObject{{u"events"_s, QJsonArray()}}));
    // The answer names the new draft by id alone; the review then loads it from the answers set in
    // the constructor.
    vudi.on("POST", u"/api/agent-tasks/"_s + teamTaskId + u"/skill-draft"_s,
            FakeReply::json(200, QJsonObject{{u"skill"_s, QJsonObject{{u"id"_s, draftId}}}}));
    openTeam();
    // The way to the task: the inbox panel, its review button, the entry of the task, and then the
    // button that saves it as a skill.
    shown<QAbstractButton>(u"team-panel-inbox"_s)->click();
    shown<QAbstractButton>(u"team-review"_s)->click();
    shown<QAbstractButton>(u"inbox-k1"_s)->click();
    shown<QPushButton>(u"task-save-skill"_s)->click();

    auto* review = shown(u"skill-review"_s);
    ASSERT_TRUE(review);
    auto* discard = shown<QPushButton>(u"skill-discard"_s);
    ASSERT_TRUE(discard);
    vudi.on("DELETE", u"/api/agent-skills/"_s + draftId, FakeReply::json(200, QJsonObject{}));
    discard->click();
    // The click on discard asks first; the delete is sent after the confirmation below.
    auto* question = shown<QMessageBox>(u"skill-discard-confirmation"_s);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), u"Discard this draft?"_s);
    question->findChild<QPushButton*>(u"skill-discard-confirm"_s)->click();
    ASSERT_TRUE(
        waitUntil([&] { return sentTo("DELETE", u"/api/agent-skills/"_s + draftId) == 1; }));
    // The review's sheet closes; the task page stays.
    EXPECT_TRUE(waitUntil([&] { return !visible(u"skill-review"_s); }));
    // Looks once without waiting, since the page has to be there still, not come back later.
    EXPECT_TRUE(visible(u"task-page"_s));
}

TEST_F(SkillsWidgetTest, APersonRunsACoworkersRoutineFromManageTeam)
{
    // The next run at 07:00 UTC on 18 January 2027, a Monday, is 8:00 in Berlin, which gives "Next
    // Mon 8:00 AM". Another zone would change that text.
    const PinnedZone zone("Europe/Berlin");
    PartWrites::setVodaEnabled(*workspace, true);
    // One computer online and one not, which reads as "1 of 2 online".
    PartWrites::setDevices(*workspace, {Record(QJsonObject{{u"online"_s, true}}),
                                        Record(QJsonObject{{u"online"_s, false}})});
    // The routine belongs to the specialist coworker, so the row in the team's screen leads to
    // that coworker's routines.
    const QJsonArray routines{QJsonObject{{u"id"_s, routineId},
                                          {u"profileId"_s, specialistId},
                                          {u"name"_s, u"Morning digest"_s},
                                          {u"prompt"_s, u"Summarise what came in overnight."_s},
                                          {u"enabled"_s, true},
                                          {u"kind"_s, u"cron"_s},
                                          {u"cron"_s, u"0 8 * * 1-5"_s},
                                          {u"timeZone"_s, u"Europe/Berlin"_s},
                                          {u"nextRunAt"_s, u"2027-01-18T07:00:00Z"_s},
                                          {u"revision"_s, 2}}};
    openManageTeam(routines);
    auto* row = shown<QAbstractButton>(u"manage-routine-"_s + routineId);
    ASSERT_TRUE(row);
    EXPECT_EQ(shown<QLabel>(u"manage-routine-"_s + routineId + u"-value"_s)->text(),
              u"Next Mon 8:00 AM"_s);
    EXPECT_EQ(shown<QLabel>(u"manage-computers-value"_s)->text(), u"1 of 2 online"_s);
    row->window()->resize(620, 700);
    saveScreenshot(*row->window(), u"team-manage"_s);

    row->click();
    auto* group = shown(u"routine-"_s + routineId);
    ASSERT_TRUE(group);
    // The group starts folded; its toggle brings up the details and the run button. The search
    // stays inside this routine's group.
    group->findChild<QToolButton*>(u"routine-toggle"_s)->click();
    auto* run = shown<QPushButton>(u"routine-run"_s);
    ASSERT_TRUE(run);
    // Called for its wait alone: the screenshot should include the save button of the form.
    shown<QPushButton>(u"routine-save"_s);
    saveScreenshot(*run->window(), u"routines"_s);

    // The run has a path of its own below the routine, so counting POST requests there does not
    // pick up other changes.
    vudi.on("POST", u"/api/agent-routines/"_s + routineId + u"/run"_s,
            FakeReply::json(200, QJsonObject{}));
    run->click();
    auto* question = shown<QMessageBox>(u"routine-confirmation"_s);
    ASSERT_TRUE(question);
    // The question repeats the name, state, schedule and full prompt, so a person sees what will
    // run before confirming.
    EXPECT_EQ(asRead(question->informativeText()),
              u"Run now \u00b7 Morning digest\nEnabled \u00b7 0 8 * * 1-5 \u00b7 Europe/Berlin\n"
              u"Summarise what came in overnight."_s);
    question->findChild<QPushButton*>(u"routine-confirm"_s)->click();
    EXPECT_TRUE(waitUntil(
        [&] { return sentTo("POST", u"/api/agent-routines/"_s + routineId + u"/run"_s) == 1; }));
}

TEST_F(SkillsWidgetTest, ManageTeamSaysVodaIsOffAndSendsWebhookRoutinesToReview)
{
    PartWrites::setVodaEnabled(*workspace, false);
    // The kind is webhook, and there is no cron text, date or zone.
    const QJsonArray routines{QJsonObject{{u"id"_s, routineId},
                                          {u"profileId"_s, specialistId},
                                          {u"name"_s, u"Deploy hook"_s},
                                          {u"prompt"_s, u"Deploy when called."_s},
                                          {u"enabled"_s, true},
                                          {u"kind"_s, u"webhook"_s},
                                          {u"revision"_s, 1}}};
    openManageTeam(routines);
    auto* off = shown<QLabel>(u"manage-voda-off"_s);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->text(), u"Velquarin Voda is not on for this account."_s);

    shown<QAbstractButton>(u"manage-routine-"_s + routineId)->click();
    auto* group = shown(u"routine-"_s + routineId);
    ASSERT_TRUE(group);
    // The group has to be unfolded before the search for a run button below can mean anything.
    group->findChild<QToolButton*>(u"routine-toggle"_s)->click();
    auto* review = shown<QPushButton>(u"routine-review"_s);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->text(), u"Review schedule and approvals"_s);
    // Not even a hidden run button may exist: `findChild` also finds widgets that are not visible.
    EXPECT_FALSE(group->findChild<QPushButton*>(u"routine-run"_s));
}

// An answer that is no JSON says so in words, and the lists it should have filled are not
// shown as empty.
TEST_F(SkillsWidgetTest, ManageTeamSaysWhenTheServersAnswerCannotBeRead)
{
    // The status is a success but the text breaks off inside a string, so the failure arises in
    // reading the answer. `openManageTeam` is not used here because it would set a valid answer.
    vudi.on("GET", u"/api/agent-routines"_s,
            FakeReply::json(200, QByteArray("{\"routines\": [\"")));
    openTeam();
    shown<QPushButton>(u"team-manage"_s)->click();
    auto* problem = shown<QLabel>(u"activity-problem"_s);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text(), u"The server's answer could not be read."_s);
    auto* archived = shown(u"manage-archived"_s);
    ASSERT_TRUE(archived);
    // "None." would claim that the server had reported an empty list.
    for (QLabel* label : archived->findChildren<QLabel*>())
        EXPECT_NE(label->text(), u"None."_s);
    // The box says why it is empty.
    QLabel* why = nullptr;
    // The label is looked up again on each try, as it may not exist yet or may be replaced while
    // the screen fills in.
    ASSERT_TRUE(waitUntil([&] {
        why = archived->findChild<QLabel*>(u"manage-archived-problem"_s);
        return why && why->isVisible();
    }));
    EXPECT_EQ(why->text(), u"The server's answer could not be read."_s);
    // Checked after the problem has appeared; before that, its absence could just mean that the
    // screen was not done.
    EXPECT_FALSE(visible(u"manage-nothing"_s));
}

TEST_F(SkillsWidgetTest, ACoworkersPageAndProfileLeadToItsRoutines)
{
    // The coworker's own record is changed to one this person may manage before its page is
    // opened.
    QJsonObject mira = specialistAgent();
    mira.insert(u"canManage"_s, true);
    vudi.on("GET", u"/api/agents/"_s + specialistId,
            FakeReply::json(200, QJsonObject{{u"agent"_s, mira}}));
    vudi.on("POST", u"/api/agents/sharing"_s,
            FakeReply::json(200, QJsonObject{{u"sharing"_s, teamObject(R"({"personal": true})")}}));
    // An empty list, so the screens have to show their "No routines yet." state.
    vudi.on("GET", u"/api/agent-routines"_s,
            FakeReply::json(200, QJsonObject{{u"routines"_s, QJsonArray()}}));
    openTeam();
    shown<QAbstractButton>(u"team-agent-"_s + specialistId)->click();
    shown<QAbstractButton>(u"agent-routines"_s)->click();
    ASSERT_TRUE(shown(u"routines"_s));
    // The request log is never cleared in this test: one request here, and two after the second
    // way in.
    ASSERT_TRUE(waitUntil([&] { return vudi.requestsTo(u"/api/agent-routines"_s).size() == 1; }));
    auto* none = shown<QLabel>(u"routines-none"_s);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), u"No routines yet."_s);
    // The request is limited to this coworker, not to the whole team.
    EXPECT_EQ(vudi.requestsTo(u"/api/agent-routines"_s).first().query.value(u"profileId"_s),
              specialistId);

    // Back to the coworker's page, from which the profile opens the second way to the routines.
    shown<QPushButton>(u"navigation-back"_s)->click();
    shown<QAbstractButton>(u"agent-profile"_s)->click();
    auto* routines = shown<QPushButton>(u"coworker-routines"_s);
    ASSERT_TRUE(routines);
    routines->click();
    ASSERT_TRUE(waitUntil([&] { return vudi.requestsTo(u"/api/agent-routines"_s).size() == 2; }));
    // In a sheet of its own over the profile's.
    auto* fresh = shown(u"routine-new"_s);
    ASSERT_TRUE(fresh);
    // Different windows prove that the sheet lies over the profile and has not replaced its
    // content.
    EXPECT_NE(fresh->window(), routines->window());
    // With its way out: Done goes back to the profile.
    QWidget* sheet = fresh->window();
    auto* done = sheet->findChild<QPushButton*>(u"coworker-routines-done"_s);
    ASSERT_TRUE(done && done->isVisible());
    done->click();
    // No wait is needed: `click` runs the connected handlers before it returns, and the sheet has
    // to be hidden by then. The profile's button underneath is visible as before.
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(routines->isVisible());
}

} // namespace SkillsWidgetTestLocal
