/*
 * Checks the token usage page: the chosen period becomes the query of a GET, and the answer
 * becomes label and value rows for models and for people. setDays changes the period and loads in
 * one step, and a new load takes the place of one that is still running. The widget test opens the
 * page on its default period and switches to all time with a button.
 */
#include "app/admin/AdminUsage.h"
#include "app/admin/AdminPage.h"
#include "app/admin/AdminUsageWidget.h"
#include "tests/app/admin/AdminWindow.h"

namespace AdminUsageTestLocal {

using Rows = QList<QPair<QString, QString>>;

const QString usagePath = u"/api/admin/usage"_s;

class AdminUsageTest : public AdminFixture
{
protected:
    // Fixes how numbers are grouped, so that 1234 reads "1,234" on every machine. Members are
    // built in order and destroyed in reverse, so the locale is in place for the whole life of the
    // page.
    PinnedLocale locale;
    AdminUsage page{api, request.account};
};

TEST_F(AdminUsageTest, ThePeriodDecidesTheQuery)
{
    vudi.on("GET", usagePath, FakeReply::json(200, QJsonObject{}));
    EXPECT_EQ(page.days(), 30);
    // For 0, all time, the days parameter is left out instead of being sent as 0. Choosing 30
    // again must still send a request, although it is already the period set.
    const struct
    {
        int days;
        QMap<QString, QString> query;
    } cases[] = {{30, {{u"days"_s, u"30"_s}}},
                 {1, {{u"days"_s, u"1"_s}}},
                 {7, {{u"days"_s, u"7"_s}}},
                 {0, {}}};
    for (const auto& entry : cases) {
        awaitTask(page.setDays(entry.days));
        EXPECT_EQ(vudi.requestsTo(usagePath).last().query, entry.query) << entry.days;
    }
}

TEST_F(AdminUsageTest, RowsAreLabelledAndTotalled)
{
    // The second model has neither a label nor counts, so its row falls back to the id and to
    // zeros. The person has no output count, which also reads as 0.
    vudi.on(
        "GET", usagePath,
        FakeReply::json(
            200, QJsonObject{{u"models"_s, QJsonArray{QJsonObject{{u"id"_s, u"m-1"_s},
                                                                  {u"label"_s, u"Large"_s},
                                                                  {u"inputTokens"_s, 1234},
                                                                  {u"outputTokens"_s, 56}},
                                                      QJsonObject{{u"id"_s, u"m-2"_s}}}},
                             {u"users"_s, QJsonArray{QJsonObject{{u"id"_s, personId},
                                                                 {u"email"_s, u"bo@example.com"_s},
                                                                 {u"inputTokens"_s, 1000000}}}}}));
    awaitTask(page.load());
    EXPECT_EQ(page.models(),
              (Rows{{u"Large"_s, u"1,234 in · 56 out"_s}, {u"m-2"_s, u"0 in · 0 out"_s}}));
    EXPECT_EQ(page.people(), (Rows{{u"bo@example.com"_s, u"1,000,000 in · 0 out"_s}}));
}

TEST_F(AdminUsageTest, AnotherPeriodReplacesTheLoadStillRunning)
{
    // Counts the requests and also serves as the model id in each answer, so the row shown at the
    // end tells which answer was used.
    int seen = 0;
    vudi.on("GET", usagePath, [&](const FakeRequest&) {
        ++seen;
        const FakeReply reply = FakeReply::json(
            200,
            QJsonObject{{u"models"_s, QJsonArray{QJsonObject{{u"id"_s, QString::number(seen)}}}}});
        // Only the first answer is held back, which keeps that load running while the second one
        // starts.
        return seen == 1 ? reply.held() : reply;
    });
    auto first = page.load();
    // The first request must have reached the server before the period changes, or there would be
    // no running load to replace.
    ASSERT_TRUE(vudi.waitForRequests(1));
    awaitTask(page.setDays(0));
    // The replaced task has to finish as well. Awaiting it before the checks gives it its chance
    // to disturb the newer rows.
    awaitTask(std::move(first));
    EXPECT_EQ(page.models().value(0).first, u"2"_s);
    // Being replaced is not a failure, so no message may remain, and busy must be off although two
    // loads were started.
    EXPECT_EQ(page.page().activity().problem(), std::nullopt);
    EXPECT_FALSE(page.page().activity().busy());
}

class AdminUsageWidgetTest : public AdminWindow
{
protected:
    bool idle(AdminPage& page)
    {
        return waitUntil([&] { return !page.activity().busy(); });
    }
};

TEST_F(AdminUsageWidgetTest, UsageOpensOnThirtyDaysAndSwitchesToAllTime)
{
    vudi.on("GET", u"/api/admin/usage"_s,
            FakeReply::json(
                200, QJsonObject{{u"models"_s, QJsonArray{QJsonObject{{u"id"_s, u"m-1"_s},
                                                                      {u"label"_s, u"Large"_s},
                                                                      {u"inputTokens"_s, 1234},
                                                                      {u"outputTokens"_s, 56}}}},
                                 {u"users"_s, QJsonArray{QJsonObject{{u"id"_s, meId},
                                                                     {u"name"_s, u"Ada"_s},
                                                                     {u"inputTokens"_s, 900}}}}}));
    auto* page = openPage<AdminUsageWidget>(u"Usage"_s);
    ASSERT_TRUE(page);
    // Waits for rows and not just for the request, so that the screenshot shows a filled page.
    ASSERT_TRUE(waitUntil([&] { return !page->usage().models().isEmpty(); }));
    EXPECT_EQ(vudi.requestsTo(u"/api/admin/usage"_s).value(0).query,
              (QMap<QString, QString>{{u"days"_s, u"30"_s}}));
    saveScreenshot(*window->sheetHost(), u"admin-usage"_s);
    page->findChild<QPushButton*>(u"admin-usage-days-0"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return reads(u"/api/admin/usage"_s) == 2; }));
    // A missing request would also give an empty query here, so the wait for two reads above is
    // what makes this check count.
    EXPECT_TRUE(vudi.requestsTo(u"/api/admin/usage"_s).value(1).query.isEmpty());
}

} // namespace AdminUsageTestLocal
