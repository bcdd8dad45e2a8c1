/*
 * Drives RoutineView against the fake server and compares the requests it sends and the state it
 * shows. The fixture answers the list of routines from a member, and `routine` builds one entry
 * that tests change field by field. Most flows have the same shape: prepare or fill in, then save,
 * confirm or submit, wait until the view is no longer busy, and read what reached the server. The
 * time zone is pinned and the time comes from the fixture's clock, so the expected schedules do
 * not depend on the computer.
 */
#include "app/skills/RoutineView.h"
#include "tests/app/skills/SkillsFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/PinnedZone.h"

namespace RoutineViewTestLocal {

const QString routinesPath = u"/api/agent-routines"_s;
const QString routinePath = routinesPath + u'/' + routineId;

// A complete, enabled cron routine at revision 4. Entries in `changes` replace fields of the same
// name or add new ones, so `{enabled: false}` gives the same routine paused.
QJsonObject routine(const QJsonObject& changes = {})
{
    QJsonObject fields{{u"id"_s, routineId},
                       {u"name"_s, u"Morning digest"_s},
                       {u"prompt"_s, u"Summarise the inbox."_s},
                       {u"enabled"_s, true},
                       {u"kind"_s, u"cron"_s},
                       {u"cron"_s, u"0 8 * * *"_s},
                       {u"timeZone"_s, u"Europe/Berlin"_s},
                       {u"revision"_s, 4}};
    for (auto change = changes.begin(); change != changes.end(); ++change)
        fields.insert(change.key(), change.value());
    return fields;
}

class RoutineViewTest : public SkillsFixture
{
protected:
    RoutineViewTest()
    {
        // The handler reads `routines` when a request arrives, so a change to the member shows up
        // in the next load.
        vudi.on("GET", routinesPath, [this](const FakeRequest&) {
            return FakeReply::json(200, QJsonObject{{u"routines"_s, routines}});
        });
    }

    // Without a project the field is left out altogether rather than sent as an empty string.
    Record agent(const QString& project = {}) const
    {
        QJsonObject fields{{u"id"_s, miraId}, {u"name"_s, u"Mira"_s}};
        if (!project.isEmpty())
            fields.insert(u"projectId"_s, project);
        return Record(fields);
    }

    // Stands in for this computer's zone. It differs from the Berlin zone of the account, so a
    // test can tell which of the two was used.
    PinnedZone zone{"America/New_York"};
    QJsonArray routines{routine()};
};

TEST_F(RoutineViewTest, SavesANewRoutinePausedOnceInUtcOrOnASchedule)
{
    // The first row expects the account's zone next to a time in UTC: 09:00:00Z in January is
    // 10:00 in Berlin. The second has no account zone, and the pinned America/New_York is expected
    // instead.
    const struct
    {
        const char* name;
        bool repeating;
        QString accountZone;
        QJsonObject schedule;
    } rows[] = {
        {"once, in the account's zone",
         false,
         u"Europe/Berlin"_s,
         {{u"kind"_s, u"once"_s},
          {u"runAt"_s, u"2027-01-15T09:00:00Z"_s},
          {u"timeZone"_s, u"Europe/Berlin"_s}}},
        {"repeating, in this computer's zone",
         true,
         QString(),
         {{u"kind"_s, u"cron"_s},
          {u"cron"_s, u"0 9 * * 1-5"_s},
          {u"timeZone"_s, u"America/New_York"_s}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject account{{u"id"_s, u"u1"_s}};
        // An account without the field is the case in which the view falls back to the computer's
        // zone.
        if (!row.accountZone.isEmpty())
            account.insert(u"timeZone"_s, row.accountZone);
        workspace->setAccount(Record(account));
        vudi.on("POST", routinesPath, FakeReply::json(200, QJsonObject{}));
        RoutineView view(request(), agent(gardenId));
        view.setName(u"Weekly review"_s);
        view.setPrompt(u"  Check the board.  "_s);
        view.setRepeating(row.repeating);
        // Counted before saving, so that the wait below cannot end on a view that is idle because
        // nothing has been sent yet.
        const qsizetype from = vudi.requests().size();
        view.save();
        ASSERT_TRUE(waitUntil([&] { return !view.busy() && vudi.requests().size() > from; }));
        ASSERT_TRUE(waitUntil([&] { return !view.busy(); }));

        // The prompt keeps its outer spaces, and `enabled` is false: a new routine starts paused.
        // The project comes from the agent the view was opened for.
        QJsonObject expected{{u"name"_s, u"Weekly review"_s},
                             {u"profileId"_s, miraId},
                             {u"prompt"_s, u"  Check the board.  "_s},
                             {u"enabled"_s, false},
                             {u"action"_s, u"task"_s},
                             {u"projectId"_s, gardenId}};
        for (auto part = row.schedule.begin(); part != row.schedule.end(); ++part)
            expected.insert(part.key(), part.value());
        EXPECT_EQ(lastBody(routinesPath), expected);
        // After the write the view asks for the list again, limited to this agent.
        EXPECT_EQ(sent(from).last(), u"GET /api/agent-routines?profileId="_s + miraId);
        // Only the name and the instructions start over.
        EXPECT_TRUE(view.name().isEmpty());
        EXPECT_TRUE(view.prompt().isEmpty());
        EXPECT_EQ(view.repeating(), row.repeating);
        EXPECT_EQ(view.schedule(), u"0 9 * * 1-5"_s);
        // The proposed date is one hour after the fixture's clock.
        EXPECT_EQ(view.date(), clock.wallTime().addSecs(3600));
    }
}

TEST_F(RoutineViewTest, RefusedDraftsShowTheirSentenceAndSendNothing)
{
    RoutineView view(request(), agent());
    view.setName(u"   "_s);
    view.setPrompt(u"Check the board."_s);
    // The button reads the fields as typed; the request action trims.
    EXPECT_TRUE(view.canSave());
    view.save();
    EXPECT_EQ(view.activity().problem(), u"Name the routine and add instructions."_s);

    view.setName(u"Weekly review"_s);
    // The proposed date lies one hour after the start, so moving the clock by two hours puts it in
    // the past without touching the field.
    clock.advance(std::chrono::hours(2));
    view.save();
    EXPECT_EQ(view.activity().problem(), u"Choose a future time."_s);
    // Covers both refusals above: neither the missing name nor the past date got as far as a
    // request.
    EXPECT_TRUE(vudi.requests().isEmpty());

    // A repeating routine without a schedule is already refused by `canSave`, unlike the blank
    // name above.
    view.setRepeating(true);
    view.setSchedule({});
    EXPECT_FALSE(view.canSave());
}

// The key names one intended run. It is created when the run is prepared, survives cancelling and
// failure, and is dropped on success, so a retry repeats the same `requestKey` and a later run
// gets a new one.
TEST_F(RoutineViewTest, ARunKeepsItsKeyUntilItSucceeds)
{
    RoutineView view(request(), agent());
    awaitTask(view.load());
    const Record shown = view.routines().value(0);
    int asked = 0;
    QObject::connect(&view, &RoutineView::confirmationAsked, [&asked] { ++asked; });

    view.prepareRun(shown);
    ASSERT_EQ(asked, 1);
    const QString key = view.keys().value(routineId);
    EXPECT_FALSE(key.isEmpty());
    // The details are three lines: the action with the routine's name, its summary, and the
    // prompt.
    EXPECT_EQ(asRead(view.details()),
              u"Run now \u00b7 Morning digest\nEnabled \u00b7 0 8 * * * \u00b7 "
              u"Europe/Berlin\nSummarise the inbox."_s);

    // Cancelled: nothing is sent, and the next "Run now" is the same run.
    view.prepareRun(shown);
    EXPECT_EQ(view.keys().value(routineId), key);

    // A failure does not tell whether the run began, so the retry has to carry the same key.
    vudi.on("POST", routinePath + u"/run"_s, FakeReply::error(502, u"Runner away."_s, u"down"_s));
    awaitTask(view.submit(*view.pending(), false));
    EXPECT_EQ(view.activity().problem(), u"Runner away."_s);
    EXPECT_EQ(view.keys().value(routineId), key);

    vudi.on("POST", routinePath + u"/run"_s, FakeReply::json(200, QJsonObject{}));
    view.prepareRun(shown);
    awaitTask(view.submit(*view.pending(), false));
    // The key sent is the one from the first preparation, after a cancelled and a failed attempt.
    EXPECT_EQ(lastBody(routinePath + u"/run"_s), (QJsonObject{{u"requestKey"_s, key}}));
    EXPECT_FALSE(view.keys().contains(routineId));

    // The previous run succeeded and its key is gone, so preparing again makes a different one.
    view.prepareRun(shown);
    EXPECT_NE(view.keys().value(routineId), key);
}

TEST_F(RoutineViewTest, ChangesToARoutineCarryItsRevision)
{
    RoutineView view(request(), agent());
    const Record paused(routine({{u"enabled"_s, false}}));
    // Pause and enable send the revision in the body of a PATCH. Delete has no body and carries it
    // in the query, as `?expectedRevision=4`.
    const struct
    {
        const char* name;
        RoutineAction action;
        Record routine;
        QString method;
        QString query;
        QJsonObject body;
    } rows[] = {
        {"pause",
         RoutineAction::pause(),
         Record(routine()),
         u"PATCH"_s,
         QString(),
         {{u"expectedRevision"_s, 4}, {u"enabled"_s, false}}},
        {"enable",
         RoutineAction::enable(),
         paused,
         u"PATCH"_s,
         QString(),
         {{u"expectedRevision"_s, 4}, {u"enabled"_s, true}}},
        {"delete",
         RoutineAction::remove(),
         Record(routine()),
         u"DELETE"_s,
         u"?expectedRevision=4"_s,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vudi.on(row.method.toLatin1(), routinePath, FakeReply::json(200, QJsonObject{}));
        view.prepare(row.action, row.routine, u"Label"_s);
        ASSERT_TRUE(view.pending().has_value());
        const qsizetype from = vudi.requests().size();
        view.confirm();
        // Two requests are awaited: the write and the reload that follows it. The first of them is
        // checked below.
        ASSERT_TRUE(waitUntil([&] { return vudi.requests().size() >= from + 2 && !view.busy(); }));
        EXPECT_EQ(sent(from).first(), row.method + u' ' + routinePath + row.query);
        // For the delete, the empty request body parses to an empty object, which equals the row's
        // `{}`.
        EXPECT_EQ(lastBody(routinePath), row.body);
    }
}

TEST_F(RoutineViewTest, RoutinesThatAreNoTaskAreReviewedOnTheCoworkersPage)
{
    // One is ruled out by its kind and the other by its action. An empty action still counts as
    // startable.
    const Record webhook(routine({{u"id"_s, webhookId}, {u"kind"_s, u"webhook"_s}}));
    const Record script(routine({{u"action"_s, u"script"_s}}));
    EXPECT_FALSE(RoutineView::startable(webhook));
    EXPECT_FALSE(RoutineView::startable(script));
    EXPECT_TRUE(RoutineView::startable(Record(routine({{u"action"_s, u""_s}}))));

    RoutineView view(request(), agent());
    // Enabling is refused while preparing, so no action is left pending that `confirm` could send.
    view.prepare(RoutineAction::enable(), webhook, u"Enable"_s);
    EXPECT_EQ(view.activity().problem(),
              u"Review this routine\u2019s scope and approvals in its full details."_s);
    EXPECT_FALSE(view.pending().has_value());

    // Shown by the widget through the page sheet.
    QList<ServerPage> asked;
    QObject::connect(&view, &RoutineView::pageAsked,
                     [&asked](const ServerPage& page) { asked.append(page); });
    view.reviewScope();
    EXPECT_EQ(asked, QList<ServerPage>{ServerPage(ServerPage::Kind::Profile, miraId)});
}

TEST_F(RoutineViewTest, SummariesJoinStateScheduleAndZoneEvenWhenEmpty)
{
    // The middle part is the cron text if there is one, else `runAt`, else the kind. The second
    // row empties cron and shows the date; the third has neither and shows "webhook". An empty
    // zone leaves its separator at the end.
    const struct
    {
        QJsonObject changes;
        QString summary;
    } rows[] = {
        {{}, u"Enabled \u00b7 0 8 * * * \u00b7 Europe/Berlin"_s},
        {{{u"enabled"_s, false}, {u"cron"_s, u""_s}, {u"runAt"_s, u"2027-02-01T09:00:00Z"_s}},
         u"Paused \u00b7 2027-02-01T09:00:00Z \u00b7 Europe/Berlin"_s},
        {{{u"cron"_s, u""_s}, {u"kind"_s, u"webhook"_s}, {u"timeZone"_s, u""_s}},
         u"Enabled \u00b7 webhook \u00b7 "_s},
    };
    for (const auto& row : rows)
        EXPECT_EQ(asRead(RoutineView::summary(Record(routine(row.changes)))), row.summary);
}

} // namespace RoutineViewTestLocal
