/*
 * Checks the logic behind one run's page: which commands a run offers, what they send and what is
 * reloaded afterwards. The fixture hands the view a callback that reloads the list and listens for
 * its dismiss signal. These and the fake routes add words to the shared `events` list, so a test
 * can compare the order of post, list reload, detail read and closing. A command starts with
 * tap(), stop and delete also need confirmed(), and busy() turns false when the work has ended.
 */
#include "app/board/ContinuousRunView.h"
#include "tests/app/board/BoardFixture.h"

namespace ContinuousRunViewTestLocal {

// A run that passes the checks made before sending: it belongs to the fixture's project and has a
// revision. Tests use `extra` to add fields or to replace one of these, such as canControl.
QJsonObject runFields(const QString& state, const QJsonObject& extra = {})
{
    return with({{u"id"_s, itemId(1)},
                 {u"projectId"_s, projectId},
                 {u"revision"_s, 6},
                 {u"canControl"_s, true},
                 {u"state"_s, state}},
                extra);
}

class ContinuousRunViewTest : public BoardFixture
{
protected:
    QString runPath() const { return u"/api/continuous/"_s + itemId(1); }

    // Both lambdas write to the fixture's `events`. The views are locals of a test body, so they
    // are gone before the fixture is.
    std::unique_ptr<ContinuousRunView> makeView(const QJsonObject& run)
    {
        auto view = std::make_unique<ContinuousRunView>(request, Record(run),
                                                        [this] { return listReload(); });
        QObject::connect(view.get(), &ContinuousRunView::dismiss,
                         [this] { events.append(u"dismiss"_s); });
        return view;
    }

    // Awaits nothing, so it has finished by the time the caller gets the task; its word marks the
    // moment the view asked for the list.
    QCoro::Task<void> listReload()
    {
        events.append(u"list"_s);
        co_return;
    }

    void answerDetail(const QJsonObject& run, const QList<QJsonObject>& steps = {})
    {
        // The run and steps are captured by value because the handler is called long after this
        // method has returned.
        vudi.on("GET", runPath(), [this, run, steps](const FakeRequest&) {
            events.append(u"detail"_s);
            return FakeReply::json(200, QJsonObject{{u"run"_s, run}, {u"steps"_s, array(steps)}});
        });
    }

    // Answers a single command path, so a command sent under another name would not reach this
    // route or log its word.
    void answerPost(const QString& command)
    {
        vudi.on("POST", runPath() + u'/' + command, [this](const FakeRequest&) {
            events.append(u"post"_s);
            return FakeReply::json(200, QJsonObject{});
        });
    }

    QStringList events;
};

struct TapRow
{
    const char* name;
    QJsonObject run;
    QString command;
    // The last part of the request's path. It differs from `command` for retry, which is posted as
    // resume.
    QString sent;
};

class RunCommandTest : public ContinuousRunViewTest, public testing::WithParamInterface<TapRow>
{};

TEST_P(RunCommandTest, ACommandSendsAtOnceThenReloadsTheListBeforeThePage)
{
    const TapRow& row = GetParam();
    // The detail reply says running for every row, so for the rows that start in another state the
    // last check shows that the view took over the reloaded run.
    answerDetail(runFields(u"running"_s));
    answerPost(row.sent);
    const auto view = makeView(row.run);
    EXPECT_TRUE(view->commands().contains(row.command));
    view->tap(row.command);
    // These commands go out without a question, unlike stop and delete.
    EXPECT_FALSE(view->confirm());
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    EXPECT_EQ(view->problem(), std::nullopt);
    EXPECT_EQ(writes(), QStringList{u"POST "_s + runPath() + u'/' + row.sent});
    // The revision from runFields goes back as the expected one, which ties the command to the run
    // the person was looking at.
    EXPECT_EQ(lastBody(), (QJsonObject{{u"expectedRevision"_s, 6}}));
    EXPECT_EQ(events, (QStringList{u"post"_s, u"list"_s, u"detail"_s}));
    EXPECT_EQ(view->run().text(u"state"_s), u"running"_s);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores. In the last row a waiting run that has stalled offers retry.
INSTANTIATE_TEST_SUITE_P(
    Commands, RunCommandTest,
    testing::Values(TapRow{"start", runFields(u"draft"_s), u"start"_s, u"start"_s},
                    TapRow{"pause", runFields(u"running"_s), u"pause"_s, u"pause"_s},
                    TapRow{"resume", runFields(u"paused"_s), u"resume"_s, u"resume"_s},
                    TapRow{"retry", runFields(u"waiting"_s, {{u"waitingReason"_s, u"stalled"_s}}),
                           u"retry"_s, u"resume"_s}),
    [](const testing::TestParamInfo<TapRow>& info) { return std::string(info.param.name); });

TEST_F(ContinuousRunViewTest, WithoutTheControlFlagTheRunOffersNothing)
{
    // Paused with control would offer resume, as the table above shows, so the empty list here is
    // due to the flag.
    const auto view = makeView(runFields(u"paused"_s, {{u"canControl"_s, false}}));
    EXPECT_TRUE(view->commands().isEmpty());
}

TEST_F(ContinuousRunViewTest, StopAsksFirstAndDeleteClosesThePage)
{
    answerDetail(runFields(u"stopped"_s));
    answerPost(u"stop"_s);
    const auto view = makeView(runFields(u"running"_s));
    view->tap(u"stop"_s);
    EXPECT_EQ(view->confirmTitle(), u"Stop this run?"_s);
    EXPECT_EQ(view->confirmAction(), u"Stop run"_s);
    // Cancelling drops the pending command, so stop has to be tapped again before confirmed() can
    // send it.
    view->cancelConfirm();
    EXPECT_FALSE(view->confirm());
    EXPECT_TRUE(writes().isEmpty());
    view->tap(u"stop"_s);
    view->confirmed();
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    // Exactly one write in all: the cancelled attempt left nothing behind.
    EXPECT_EQ(writes(), QStringList{u"POST "_s + runPath() + u"/stop"_s});

    vudi.on("DELETE", runPath(), FakeReply::json(200, QJsonObject{}));
    // The stop has already logged its own words, which would spoil the comparison at the end.
    events.clear();
    const auto finished = makeView(runFields(u"finished"_s));
    EXPECT_EQ(finished->commands(), QStringList{u"delete"_s});
    finished->tap(u"delete"_s);
    EXPECT_EQ(finished->confirmTitle(), u"Delete this run?"_s);
    finished->confirmed();
    ASSERT_TRUE(waitUntil([&] { return !finished->busy(); }));
    EXPECT_EQ(writes().last(), u"DELETE "_s + runPath());
    // The list is reloaded before the page closes. There is no detail read, since the run no
    // longer exists, and the DELETE route logs nothing.
    EXPECT_EQ(events, (QStringList{u"list"_s, u"dismiss"_s}));
}

TEST_F(ContinuousRunViewTest, AConfirmedDeleteOfARunThatChangedMeanwhileIsRefused)
{
    answerDetail(runFields(u"running"_s));
    const auto view = makeView(runFields(u"draft"_s));
    view->tap(u"delete"_s);
    // The question was asked about a draft; this reload makes the run a running one while the
    // question is still open.
    view->reload();
    ASSERT_TRUE(waitUntil([&] { return view->run().text(u"state"_s) == u"running"_s; }));
    // The command is checked against the run as it is now, not as it was when tapped, and is
    // refused without a request.
    view->confirmed();
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    EXPECT_EQ(view->problem(), u"Stop the run before deleting it."_s);
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ContinuousRunViewTest, ARunWithoutRevisionOrFromAnotherProjectIsRefreshedFirst)
{
    // The first run has a null revision, the second names a project other than the view's own.
    // Each gets a new view, so the second message cannot be left over from the first.
    for (const QJsonObject& run : {runFields(u"paused"_s, {{u"revision"_s, QJsonValue()}}),
                                   runFields(u"paused"_s, {{u"projectId"_s, itemId(5)}})}) {
        const auto view = makeView(run);
        view->tap(u"resume"_s);
        ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
        EXPECT_EQ(view->problem(), u"Refresh this run and try again."_s);
    }
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ContinuousRunViewTest, StepsShowNewestFirst)
{
    // The second step has no number and reads as Step 0, yet is expected first. The order
    // therefore comes from the reversed reply and not from the numbers.
    answerDetail(runFields(u"running"_s, {{u"title"_s, u"Fresh"_s}}),
                 {{{u"id"_s, itemId(10)}, {u"number"_s, 1}, {u"state"_s, u"done"_s}},
                  {{u"id"_s, itemId(11)}, {u"state"_s, u"in progress"_s}}});
    const auto view = makeView(runFields(u"running"_s));
    view->reload();
    ASSERT_TRUE(waitUntil([&] { return view->steps().size() == 2; }));
    EXPECT_EQ(view->run().text(u"title"_s), u"Fresh"_s);
    EXPECT_EQ(ContinuousRunView::stepLine(view->steps()[0]), u"Step 0 · In Progress"_s);
    EXPECT_EQ(ContinuousRunView::stepLine(view->steps()[1]), u"Step 1 · Done"_s);
}

TEST_F(ContinuousRunViewTest, LostAccessOnReloadClosesThePageAndTakesTheFlag)
{
    vudi.on("GET", runPath(), FakeReply::json(403, QJsonObject{{u"error"_s, u"Admins only"_s}}));
    const auto view = makeView(runFields(u"running"_s, {{u"title"_s, u"Kept id"_s}}));
    view->reload();
    ASSERT_TRUE(waitUntil([&] { return events.contains(u"dismiss"_s); }));
    EXPECT_EQ(view->problem(), u"You no longer have access to this run."_s);
    // Everything but the id is dropped, the title included, so nothing of the run stays on show
    // after access is lost.
    EXPECT_EQ(view->run().fields(), (QJsonObject{{u"id"_s, itemId(1)}}));
    EXPECT_FALSE(admin->isAdmin());

    // Any other failure keeps the run and shows the server's message.
    account = account.merging({{u"isAdmin"_s, true}});
    // Removes the dismiss logged by the first view; otherwise the check that nothing closed this
    // time would fail.
    events.clear();
    vudi.on("GET", runPath(), FakeReply::json(500, QJsonObject{{u"error"_s, u"Busy"_s}}));
    const auto other = makeView(runFields(u"running"_s));
    other->reload();
    ASSERT_TRUE(waitUntil([&] { return other->problem().has_value(); }));
    EXPECT_EQ(other->run().text(u"state"_s), u"running"_s);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(admin->isAdmin());
}

} // namespace ContinuousRunViewTestLocal
