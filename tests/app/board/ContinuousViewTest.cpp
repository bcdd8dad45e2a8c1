/*
 * Tests three parts of a project's list of runs: the line of text for a run's state, the list view
 * with its reload, and the form that creates a run. The list tests swap the fake GET reply between
 * reloads and look at what the view keeps or drops. The form tests build on the list fixture, add
 * two models and a POST route, and log the post, the reload callback and the closing signal in
 * `events` to compare their order.
 */
#include "app/board/ContinuousView.h"
#include "app/board/NewRunForm.h"
#include "app/board/RunState.h"
#include "tests/app/board/BoardFixture.h"

namespace ContinuousViewTestLocal {

struct StateRow
{
    const char* name;
    QJsonObject run;
    QString shown;
};

class RunStateTest : public testing::TestWithParam<StateRow>
{};

TEST_P(RunStateTest, TheStateLineCapitalisesOnlyTheState)
{
    EXPECT_EQ(runState(Record(GetParam().run)), GetParam().shown);
}

// Parts that are missing take their separator with them, so an outcome alone has no leading dot
// and a run without fields gives an empty line. In the row "both", finished becomes Finished,
// while Needs_Review and time_is_up only trade underscores for spaces and keep their case.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunStateTest,
    testing::Values(
        StateRow{"paused", {{u"state"_s, u"paused"_s}}, u"\u2068Paused\u2069"_s},
        StateRow{"stalled",
                 {{u"state"_s, u"waiting"_s}, {u"waitingReason"_s, u"stalled"_s}},
                 u"\u2068Waiting\u2069 · \u2068stalled\u2069"_s},
        StateRow{"both",
                 {{u"state"_s, u"finished"_s},
                  {u"waitingReason"_s, u"Needs_Review"_s},
                  {u"outcome"_s, u"time_is_up"_s}},
                 u"\u2068Finished\u2069 · \u2068Needs Review\u2069 · \u2068time is up\u2069"_s},
        StateRow{"outcomeOnly", {{u"outcome"_s, u"stopped"_s}}, u"\u2068stopped\u2069"_s},
        StateRow{"nothing", {}, QString()}),
    [](const testing::TestParamInfo<StateRow>& info) { return std::string(info.param.name); });

class ContinuousViewTest : public BoardFixture
{
protected:
    QString listPath() const { return u"/api/projects/"_s + projectId + u"/continuous"_s; }

    void answerList(const QJsonObject& list)
    {
        vudi.on("GET", listPath(), FakeReply::json(200, list));
    }
};

TEST_F(ContinuousViewTest, TheListWaitsForAnAnswerWithKeys)
{
    ContinuousView view(request);
    EXPECT_TRUE(view.waiting());
    // An object without keys does not count as an answer, so the view has to go on waiting after
    // this reload.
    answerList({});
    view.reload();
    ASSERT_TRUE(waitUntil([&] { return reads(listPath()) == 1; }));
    // The server has seen the request by now, but the view may not have handled the reply. This
    // gives it a turn, so that the checks below do not pass merely for being early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.waiting());
    EXPECT_FALSE(view.showsNoRuns());

    // A single key is enough to end the waiting; with no runs in the reply the view may now say
    // that there are none.
    answerList({{u"canStart"_s, false}});
    view.reload();
    ASSERT_TRUE(waitUntil([&] { return !view.waiting(); }));
    EXPECT_TRUE(view.showsNoRuns());
    EXPECT_FALSE(view.canStart());

    answerList({{u"canStart"_s, true},
                {u"runs"_s, array({{{u"id"_s, itemId(1)}, {u"task"_s, u"Keep tests green"_s}},
                                   {{u"id"_s, itemId(2)}}})}});
    view.reload();
    ASSERT_TRUE(waitUntil([&] { return view.runs().size() == 2; }));
    EXPECT_TRUE(view.canStart());
    EXPECT_EQ(ContinuousView::rowTitle(view.runs()[0]), u"Keep tests green"_s);
    // A run with neither task nor title gives an empty string here, not a substitute text.
    EXPECT_EQ(ContinuousView::rowTitle(view.runs()[1]), QString());
}

// A project id from a page link goes into the request's path only when it is an id.
TEST_F(ContinuousViewTest, AProjectThatIsNoIdIsRefusedBeforeAnythingIsSent)
{
    // Put into the path as it stands, this would give /api/projects/../admin/continuous, which
    // climbs out of the projects.
    request.project = u"../admin"_s;
    ContinuousView view(request);
    view.reload();
    ASSERT_TRUE(waitUntil([&] { return view.problem().has_value(); }));
    EXPECT_EQ(view.problem(), u"Project unavailable."_s);
    // Looks at all requests, reads included, where other tests look only at writes.
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(ContinuousViewTest, AForbiddenListTakesTheAdministratorFlagAndEmptiesTheList)
{
    answerList({{u"runs"_s, array({{{u"id"_s, itemId(1)}}})}});
    ContinuousView view(request);
    view.reload();
    ASSERT_TRUE(waitUntil([&] { return view.runs().size() == 1; }));

    vudi.on("GET", listPath(), FakeReply::json(500, QJsonObject{{u"error"_s, u"Busy"_s}}));
    view.reload();
    ASSERT_TRUE(waitUntil([&] { return view.problem().has_value(); }));
    // A failure other than 403 keeps the runs from the last good reply and leaves the
    // administrator flag alone.
    EXPECT_EQ(view.runs().size(), 1);
    EXPECT_TRUE(admin->isAdmin());

    vudi.on("GET", listPath(), FakeReply::json(403, QJsonObject{{u"error"_s, u"Admins only"_s}}));
    view.reload();
    // Waits on the emptied list because `problem` may still hold the message from the 500 above
    // and would end the wait too soon.
    ASSERT_TRUE(waitUntil([&] { return view.list().fields().isEmpty(); }));
    EXPECT_FALSE(admin->isAdmin());
    // The flag is taken from the shared account record itself, while the rest of it, such as the
    // id, stays.
    EXPECT_EQ(account.flag(u"isAdmin"_s), false);
    EXPECT_EQ(account.id(), accountId);
    EXPECT_TRUE(view.problem().has_value());
}

class NewRunFormTest : public ContinuousViewTest
{
protected:
    NewRunFormTest()
    {
        // The order matters: a new form starts with the first model, model-a.
        models = {Record(QJsonObject{{u"id"_s, u"model-a"_s}, {u"label"_s, u"Model A"_s}}),
                  Record(QJsonObject{{u"id"_s, u"model-b"_s}})};
        vudi.on("POST", listPath(), [this](const FakeRequest&) {
            events.append(u"post"_s);
            return FakeReply::json(200, QJsonObject{});
        });
    }

    std::unique_ptr<NewRunForm> makeForm()
    {
        auto form = std::make_unique<NewRunForm>(request, [this] { return created(); });
        QObject::connect(form.get(), &NewRunForm::finished,
                         [this] { events.append(u"finished"_s); });
        return form;
    }

    // Stands in for the list reload that the form runs after a post; it finishes at once, so
    // `finished` can follow straight away.
    QCoro::Task<void> created()
    {
        events.append(u"created"_s);
        co_return;
    }

    QStringList events;
};

// One refused form: the values to fill in and the message expected for them. `withModels` false
// means that there is no model to choose from.
struct RefusalRow
{
    const char* name;
    QString project;
    QString task;
    QString title;
    bool withModels;
    qint64 minutes;
    QString refusal;
};

class NewRunRefusalTest : public NewRunFormTest, public testing::WithParamInterface<RefusalRow>
{};

TEST_P(NewRunRefusalTest, ARefusedRunSendsNothingAndKeepsTheFields)
{
    const RefusalRow& row = GetParam();
    request.project = row.project;
    // Has to come before makeForm(), because a new form picks its model from this list.
    if (!row.withModels)
        models.clear();
    const auto form = makeForm();
    form->task = row.task;
    form->title = row.title;
    form->minutes = row.minutes;
    form->create(true);
    ASSERT_TRUE(waitUntil([&] { return !form->busy(); }));
    EXPECT_EQ(form->problem(), row.refusal);
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(form->task, row.task);
}

// Shared by the two rows that are too long, since a long task and a long title get the same
// message.
const QString tooLong = u"Use up to 16,000 characters for the task and 120 for the title."_s;

// Most rows break later rules as well, which fixes the order of the checks. The first has a bad
// project, a blank task, no model and 1 minute, and the project is what gets reported; next come
// the blank task, the lengths and the model. The last two rows have a model and fail on the
// duration alone: 9 is too short and 44641 is one minute more than the longest run, 44640, which a
// later test accepts.
INSTANTIATE_TEST_SUITE_P(
    Order, NewRunRefusalTest,
    testing::Values(
        RefusalRow{"project", u"nope"_s, QString(), QString(), false, 1, u"Project unavailable."_s},
        RefusalRow{"blankTask", projectId, u" \n\t\n"_s, QString(), false, 1,
                   u"Describe the task."_s},
        RefusalRow{"longTask", projectId, QString(16001, u'x'), QString(), false, 1, tooLong},
        RefusalRow{"longTitle", projectId, u"Task"_s, QString(121, u'é'), false, 1, tooLong},
        RefusalRow{"noModel", projectId, u"Task"_s, QString(), false, 60, u"Choose a model."_s},
        RefusalRow{"tooShort", projectId, u"Task"_s, QString(), true, 9,
                   u"Choose how long the run may work."_s},
        RefusalRow{"tooLong", projectId, u"Task"_s, QString(), true, 44641,
                   u"Choose how long the run may work."_s}),
    [](const testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

TEST_F(NewRunFormTest, StartAndDraftSendTheTrimmedFieldsThenReloadTheListAndClose)
{
    const auto form = makeForm();
    EXPECT_EQ(form->model, u"model-a"_s);
    EXPECT_EQ(form->minutes, 60);
    // 16,003 characters as typed but 16,000 once trimmed, so being accepted shows that the limit
    // applies to the trimmed text.
    form->task = u"  "_s + QString(16000, u'x') + u"\n"_s;
    // A title of nothing but spaces is left out of the body, which is compared as a whole below,
    // rather than sent empty.
    form->title = u"   "_s;
    form->create(false);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events, (QStringList{u"post"_s, u"created"_s, u"finished"_s}));
    EXPECT_EQ(lastBody(), (QJsonObject{{u"task"_s, QString(16000, u'x')},
                                       {u"model"_s, u"model-a"_s},
                                       {u"thinking"_s, u"off"_s},
                                       {u"durationMinutes"_s, 60},
                                       {u"start"_s, false}}));

    const auto started = makeForm();
    started->task = u"Tidy the docs"_s;
    // Title and minutes both sit exactly on their upper limits and must be accepted.
    started->title = QString(120, u't');
    started->minutes = 44640;
    started->create(true);
    // `events` is not cleared between the two forms, so three more words make six.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 6; }));
    const QJsonObject body = lastBody();
    EXPECT_EQ(body.value(u"start"_s), true);
    EXPECT_EQ(body.value(u"title"_s), QString(120, u't'));
    EXPECT_EQ(body.value(u"durationMinutes"_s), 44640);
}

TEST_F(NewRunFormTest, AForbiddenCreateReloadsTheListBeforeShowingTheProblem)
{
    // Takes the place of the POST route that the fixture's constructor set up.
    vudi.on("POST", listPath(), [this](const FakeRequest&) {
        events.append(u"post"_s);
        return FakeReply::json(403, QJsonObject{{u"error"_s, u"Admins only"_s}});
    });
    const auto form = makeForm();
    form->task = u"Tidy the docs"_s;
    form->create(true);
    // A form that has not begun sending may also be idle, so the wait asks for a problem as well.
    ASSERT_TRUE(waitUntil([&] { return !form->busy() && form->problem(); }));
    // The list is reloaded even though the post failed, but `finished` is not sent: the form stays
    // open with its text.
    EXPECT_EQ(events, (QStringList{u"post"_s, u"created"_s}));
    EXPECT_EQ(form->task, u"Tidy the docs"_s);
}

} // namespace ContinuousViewTestLocal
