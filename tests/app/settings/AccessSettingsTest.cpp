/*
 * Checks the access page's model and widget against a fake server: how an overview is read into
 * lines and counts, what a changed rule, pause or retention sends, and when the page loads again.
 * The fixture serves a default overview and accepts the writes; tests swap in other replies before
 * the step that needs them. The tests that write load first, because a line handed to choose()
 * carries the revision its write needs. settleWrites() then waits out the write and its reload
 * before sent bodies or load counts are compared.
 */
#include "app/settings/AccessSettings.h"
#include "app/settings/AccessSettingsWidget.h"
#include "tests/app/settings/SettingsFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/AwaitTask.h"

#include <QPushButton>

namespace AccessSettingsTestLocal {

const QString coworkerId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;

// Builds one rule as the overview lists it. It has a revision by default, since a line without one
// is refused before anything is sent.
QJsonObject line(const QString& permission, const QString& setting, qint64 revision = 4,
                 const QString& expiresAt = {})
{
    QJsonObject fields{
        {u"permission"_s, permission}, {u"setting"_s, setting}, {u"revision"_s, revision}};
    if (!expiresAt.isEmpty())
        fields.insert(u"expiresAt"_s, expiresAt);
    return fields;
}

class AccessSettingsTest : public SettingsFixture
{
protected:
    AccessSettingsTest()
    {
        // Leaves out the days of retention, the pause and the autonomy, so the page has to fall
        // back to its own values, such as 7 days and Off.
        serve({{u"defaults"_s,
                QJsonArray{line(u"chat_read"_s, u"allow"_s), line(u"personal_share"_s, u"ask"_s),
                           line(u"voda_work"_s, u"allow"_s, 4, u"2026-05-01T10:00:00Z"_s),
                           line(u"decide"_s, u"inherit"_s)}},
               {u"files"_s, QJsonObject{{u"revision"_s, 2}, {u"unreviewed"_s, 2}}}});
        for (const char* path : {"/api/access/rule", "/api/access/pause", "/api/access/files"})
            vudi.on("PUT", QString::fromLatin1(path), FakeReply::json(200, QJsonObject()));
    }

    void serve(const QJsonObject& overview)
    {
        vudi.on("GET", u"/api/access", FakeReply::json(200, overview));
    }

    // Searches the groups in order, so a permission that the page puts in no group is not found
    // even when the overview lists it. A miss gives an empty record, which has no revision either.
    Record lineOf(const QString& permission)
    {
        for (const AccessSettings::Group& group : AccessSettings::groups())
            for (const Record& shown : page.lines(group))
                if (shown.text(u"permission"_s) == permission)
                    return shown;
        return {};
    }

    QList<QJsonObject> rules() const { return bodies(u"/api/access/rule", "PUT"); }
    int loads() const { return int(vudi.requestsTo(u"/api/access").size()); }

    // Lets a write and its reload finish.
    void settleWrites()
    {
        ASSERT_TRUE(waitUntil([&] { return !page.busy() && vudi.heldCount() == 0; }));
        settle();
    }

    AccessSettings page{context()};
};

TEST_F(AccessSettingsTest, TheOverviewsLinesAndCounts)
{
    awaitTask(page.load());
    EXPECT_EQ(page.lines(AccessSettings::groups().at(0)).size(), 1);
    EXPECT_EQ(page.lines(AccessSettings::groups().at(1)).size(), 2);
    EXPECT_EQ(page.retentionDays(), 7);
    EXPECT_EQ(page.waitingForReview(), 2);
    EXPECT_EQ(page.autonomy(), u"Off"_s);
    EXPECT_EQ(page.pauseFooter(),
              u"Pause stops agents from posting or working without you; reading goes on."_s);
    EXPECT_EQ(AccessSettings::items(lineOf(u"decide"_s)).first(),
              (ModelChoices::Choice{u"Default"_s, u"inherit"_s}));
    EXPECT_EQ(AccessSettings::items(lineOf(u"chat_read"_s)).size(), 2);
    // The rule is stored as a plain allow, but its expiry makes it read as allowToday.
    EXPECT_EQ(AccessAction::option(lineOf(u"voda_work"_s)), u"allowToday"_s);

    // This overview has no defaults, so the groups have to become empty: a new overview replaces
    // the earlier one instead of being merged into it.
    serve({{u"paused"_s, true},
           {u"waitingRequests"_s, 1},
           {u"exceptions"_s, QJsonArray{QJsonObject{{u"level"_s, u"account"_s}},
                                        QJsonObject{{u"level"_s, u"coworker"_s}},
                                        QJsonObject{{u"level"_s, u"project"_s}},
                                        QJsonObject{{u"level"_s, u"chat"_s}}}},
           {u"recordToday"_s, 5}});
    awaitTask(page.load());
    for (const AccessSettings::Group& group : AccessSettings::groups())
        EXPECT_TRUE(page.lines(group).isEmpty());
    EXPECT_EQ(page.pauseFooter(),
              u"Paused: agents ask before doing anything. 1 requests are waiting."_s);
    EXPECT_EQ(page.placesWithOwnRules(), 2);
    EXPECT_EQ(page.doneToday(), 5);
}

TEST_F(AccessSettingsTest, ACoworkersSummary)
{
    // The badge wins over the rule count: autonomous with 3 rules gives the badge's words alone.
    // Another badge falls back to the count, and a count of 0 leaves the text empty.
    const struct
    {
        QJsonObject coworker;
        QString value;
    } cases[] = {
        {{{u"projectName"_s, u"Atlas"_s}, {u"badge"_s, u"paused"_s}}, u"Atlas · Paused"_s},
        {{{u"badge"_s, u"autonomous"_s}, {u"rules"_s, 3}}, u"Fully autonomous"_s},
        {{{u"badge"_s, u"other"_s}, {u"rules"_s, 1}}, u"1 rules of its own"_s},
        {{{u"badge"_s, u"other"_s}, {u"rules"_s, 0}}, QString()},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(asRead(AccessSettings::coworkerValue(Record(entry.coworker))), entry.value);
    EXPECT_TRUE(page.coworkerPage(Record(QJsonObject{{u"profileId"_s, coworkerId}})));
    EXPECT_FALSE(page.coworkerPage(Record(QJsonObject{{u"profileId"_s, u"../admin"_s}})));
    EXPECT_EQ(page.problem(), u"This item has no valid identifier."_s);
}

TEST_F(AccessSettingsTest, OnlyANewAllowOfAGuardedPermissionWaitsForConfirmation)
{
    awaitTask(page.load());
    page.choose(lineOf(u"chat_read"_s), u"deny"_s);
    settleWrites();
    // voda_work already allows until its expiry, so allowing it for good is no new permission and
    // goes out without a confirmed field.
    page.choose(lineOf(u"voda_work"_s), u"allowAlways"_s);
    settleWrites();
    EXPECT_EQ(rules().size(), 2);
    EXPECT_EQ(rules().at(0).value(u"policy"_s), u"deny"_s);
    EXPECT_FALSE(rules().at(1).contains(u"confirmed"_s));

    // personal_share stands at ask, so this is a new allow. choose() sends nothing yet, and
    // cancel() drops the choice: the count stays at the 2 rules written above.
    page.choose(lineOf(u"personal_share"_s), u"allowHour"_s);
    ASSERT_TRUE(page.confirming());
    EXPECT_TRUE(page.confirmText().startsWith(u"Include your personal material: every coworker"_s));
    page.cancel();
    settle();
    EXPECT_FALSE(page.confirming());
    EXPECT_EQ(rules().size(), 2);

    page.choose(lineOf(u"personal_share"_s), u"allowHour"_s);
    const int before = loads();
    page.allow();
    settleWrites();
    ASSERT_EQ(rules().size(), 3);
    EXPECT_EQ(rules().last().value(u"confirmed"_s).toArray(), QJsonArray{u"personal"_s});
    EXPECT_EQ(rules().last().value(u"until"_s), u"hour"_s);
    EXPECT_EQ(loads(), before + 1);
    EXPECT_EQ(page.done(), u"Saved"_s);
}

TEST_F(AccessSettingsTest, PauseAndRetentionCarryTheirRevisions)
{
    awaitTask(page.load());
    page.setPaused(true);
    settleWrites();
    page.setRetention(30);
    settleWrites();
    // The overview has no revision for the pause, so 0 is sent; for the files it has 2. The reload
    // after the first write reads the same fixed overview, which is why the second write still
    // expects 2.
    EXPECT_EQ(bodies(u"/api/access/pause", "PUT"),
              (QList<QJsonObject>{{{u"paused"_s, true}, {u"expectedRevision"_s, 0}}}));
    EXPECT_EQ(bodies(u"/api/access/files", "PUT"),
              (QList<QJsonObject>{{{u"retentionDays"_s, 30}, {u"expectedRevision"_s, 2}}}));
}

TEST_F(AccessSettingsTest, ARefusedWriteKeepsItsSentenceThroughTheReload)
{
    awaitTask(page.load());
    vudi.on("PUT", u"/api/access/rule",
            FakeReply::json(409, QJsonObject{{u"message"_s, u"This rule changed."_s}}));
    const int before = loads();
    page.choose(lineOf(u"chat_read"_s), u"deny"_s);
    settleWrites();
    EXPECT_EQ(page.problem(), u"This rule changed."_s);
    EXPECT_EQ(loads(), before + 1);

    // A line without a revision is refused before anything is sent, and still reloads.
    page.choose(Record(QJsonObject{{u"permission"_s, u"chat_post"_s}}), u"ask"_s);
    settleWrites();
    EXPECT_EQ(page.problem(), u"Reload Access."_s);
    EXPECT_EQ(loads(), before + 2);
    EXPECT_EQ(rules().size(), 1);
    EXPECT_FALSE(workspace->alerts().error());
    EXPECT_EQ(expiries, 0);
}

TEST_F(AccessSettingsTest, OnlyTheNewestLoadWritesTheOverview)
{
    vudi.on("GET", u"/api/access", FakeReply::json(200, QJsonObject{{u"recordToday"_s, 1}}).held());
    page.reload();
    // The first request must have reached the server before serve() swaps the reply, or it would
    // get the 2 as well.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    serve({{u"recordToday"_s, 2}});
    awaitTask(page.load());
    // The older answer arrives last. If the page took answers as they come, it would put 1 over
    // the 2.
    vudi.release(u"/api/access");
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    settle();
    EXPECT_EQ(page.doneToday(), 2);
}

TEST_F(AccessSettingsTest, ACoworkersPageOpensOnTheWebAndItsClosingReloads)
{
    serve({{u"coworkers"_s,
            QJsonArray{QJsonObject{{u"profileId"_s, coworkerId}, {u"name"_s, u"Scout"_s}}}}});
    std::optional<ServerPage> opened;
    std::function<void()> closed;
    AccessSettingsWidget widget(context(), [&](ServerPage place, std::function<void()> whenClosed) {
        opened = std::move(place);
        closed = std::move(whenClosed);
    });
    QPushButton* coworker = nullptr;
    // The button appears once the overview has loaded. Waiting for busy() to end as well keeps
    // that first load out of the count taken below.
    ASSERT_TRUE(waitUntil([&] {
        coworker = widget.findChild<QPushButton*>(u"access-coworker-"_s + coworkerId);
        return coworker && !widget.settings().busy();
    }));
    coworker->click();
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, ServerPage(ServerPage::Kind::Access, coworkerId));
    const int before = loads();
    closed();
    ASSERT_TRUE(waitUntil([&] { return loads() == before + 1 && !widget.settings().busy(); }));
}

} // namespace AccessSettingsTestLocal
