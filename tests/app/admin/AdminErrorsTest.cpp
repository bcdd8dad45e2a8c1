/*
 * Checks the look-up of an error report by its reference, first on AdminErrors alone against the
 * fake server, then through its widget in a window. The model tests register an answer for the
 * look-up path, set page.reference, run lookup() and read the outcome from report(),
 * publicResponse() and the page's activity. The answer has to be registered before the look-up
 * starts. Registering the same method and path again replaces the earlier answer, which is how a
 * test changes the server's mind midway.
 */
#include "app/admin/AdminErrors.h"
#include "app/admin/AdminErrorsWidget.h"
#include "app/admin/AdminPage.h"
#include "app/kit/SelectableText.h"
#include "tests/app/admin/AdminWindow.h"
#include <QLabel>
#include <QLineEdit>

namespace AdminErrorsTestLocal {

using Rows = QList<QPair<QString, QString>>;

const QString lookupPath = u"/api/admin/diagnostics/lookup"_s;

// The base constructor has already filled request when page is built, so request.account is the
// administrator's account of the fixture's workspace.
class AdminErrorsTest : public AdminFixture
{
protected:
    AdminErrors page{api, request.account};
};

TEST_F(AdminErrorsTest, TheReferenceIsTrimmedAndLimitedToSixtyFourCharacters)
{
    // An empty answer will do, as this test looks at what is sent and not at the report.
    vudi.on("POST", lookupPath, FakeReply::json(200, QJsonObject{}));
    // Sixty-four characters, sixty-five UTF-16 units.
    const QString sixtyFour = u"VQ-"_s + QString(60, u'7') + u"\U0001F44D"_s;
    // The longest allowed text is 3 + 60 + 1 = 64 characters but 65 UTF-16 units, so a limit that
    // used QString::size() would refuse it. One more digit makes 65 characters, and nothing may be
    // sent.
    const struct
    {
        QString typed;
        // No value means that lookup() refuses the text itself, before any request.
        std::optional<QString> sent;
    } cases[] = {
        {u"  VQ-12AB\n"_s, u"VQ-12AB"_s},
        {sixtyFour, sixtyFour},
        {sixtyFour + u"8"_s, std::nullopt},
        {u" \n "_s, std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.typed.toStdString());
        // The fake server keeps the requests of the earlier cases, so the count is taken first and
        // writes(from) sees this case alone.
        const qsizetype from = received();
        page.reference = entry.typed;
        // True for the refused cases too: too long or blank text still allows a try, and lookup()
        // then explains the problem. Just the empty field, checked at the end, turns this off.
        EXPECT_TRUE(page.canLookUp());
        awaitTask(page.lookup());
        const QStringList written = writes(from);
        if (!entry.sent) {
            EXPECT_TRUE(written.isEmpty());
            EXPECT_EQ(page.page().activity().problem(),
                      u"Enter an error reference, such as VQ-…."_s);
            continue;
        }
        ASSERT_EQ(written.size(), 1);
        // The whole body is compared, so an extra field would fail as well as an untrimmed
        // reference.
        EXPECT_EQ(vudi.requests().last().json(), (QJsonObject{{u"reference"_s, *entry.sent}}));
    }
    page.reference.clear();
    EXPECT_FALSE(page.canLookUp());
}

TEST_F(AdminErrorsTest, TheReportShowsOnlyKeysOfTheirOwnKind)
{
    // The empty operation, the number in revision and the text in status must not become rows,
    // while the number 504 in upstreamStatus must, as the text "504".
    vudi.on(
        "POST", lookupPath,
        FakeReply::json(200, QJsonObject{{u"incident"_s, QJsonObject{{u"reference"_s, u"VQ-1"_s},
                                                                     {u"operation"_s, u""_s},
                                                                     {u"cause"_s, u"timeout"_s},
                                                                     {u"revision"_s, 7},
                                                                     {u"status"_s, u"502"_s},
                                                                     {u"upstreamStatus"_s, 504},
                                                                     {u"chatId"_s, personId}}},
                                         {u"publicResponse"_s, u"Something went wrong."_s}}));
    page.reference = u"VQ-1"_s;
    awaitTask(page.lookup());
    // Rows is a list, so the order counts too. QJsonObject sorts its keys and would put cause
    // first, so the order here is the page's own.
    EXPECT_EQ(page.report(), (Rows{{u"reference"_s, u"VQ-1"_s},
                                   {u"cause"_s, u"timeout"_s},
                                   {u"upstreamStatus"_s, u"504"_s},
                                   {u"chatId"_s, personId}}));
    EXPECT_EQ(page.publicResponse(), u"Something went wrong."_s);

    // With no row to show, the public response stays hidden as well, although the server sent one.
    // The report of the first look-up must not linger either.
    vudi.on("POST", lookupPath,
            FakeReply::json(200, QJsonObject{{u"incident"_s, QJsonObject{}},
                                             {u"publicResponse"_s, u"Shown anyway?"_s}}));
    awaitTask(page.lookup());
    EXPECT_FALSE(page.hasReport());
    EXPECT_TRUE(page.publicResponse().isEmpty());
}

TEST_F(AdminErrorsTest, AFailedLookUpEmptiesTheReportAndForbiddenTakesTheRoleAway)
{
    // This first look-up has to succeed, or there would be no report for the refusal to clear.
    vudi.on("POST", lookupPath,
            FakeReply::json(200, QJsonObject{{u"incident"_s, QJsonObject{{u"cause"_s, u"x"_s}}}}));
    page.reference = u"VQ-1"_s;
    awaitTask(page.lookup());
    ASSERT_TRUE(page.hasReport());
    vudi.on("POST", lookupPath, refused());
    awaitTask(page.lookup());
    EXPECT_FALSE(page.hasReport());
    EXPECT_EQ(page.page().activity().problem(), u"Administrators only."_s);
    EXPECT_FALSE(isAdmin());
}

TEST_F(AdminErrorsTest, OnlyTheNewestLookUpShowsItsAnswer)
{
    int seen = 0;
    // Each answer repeats the reference it was asked for, so the report tells which look-up it
    // came from. The first answer is held back and the second goes out at once.
    vudi.on("POST", lookupPath, [&](const FakeRequest& sent) {
        ++seen;
        const FakeReply reply = FakeReply::json(
            200, QJsonObject{
                     {u"incident"_s, QJsonObject{{u"reference"_s,
                                                  sent.json().value(u"reference"_s).toString()}}}});
        return seen == 1 ? reply.held() : reply;
    });
    page.reference = u"VQ-OLD"_s;
    auto older = page.lookup();
    // The older request must have arrived before the newer one starts, or the newer could be
    // counted as the first and be held.
    ASSERT_TRUE(vudi.waitForRequests(1));
    page.reference = u"VQ-NEW"_s;
    awaitTask(page.lookup());
    // The held answer is let go after the newer look-up has finished, the moment at which it could
    // overwrite the report.
    vudi.releaseAll();
    awaitTask(std::move(older));
    EXPECT_EQ(page.report(), (Rows{{u"reference"_s, u"VQ-NEW"_s}}));
    // The replaced look-up must neither leave the page busy nor report its own end as a problem.
    EXPECT_FALSE(page.page().activity().busy());
    EXPECT_EQ(page.page().activity().problem(), std::nullopt);
}

class AdminErrorsWidgetTest : public AdminWindow
{
protected:
    bool idle(AdminPage& page)
    {
        return waitUntil([&] { return !page.activity().busy(); });
    }
};

TEST_F(AdminErrorsWidgetTest, ErrorsLookUpAReport)
{
    vudi.on("POST", u"/api/admin/diagnostics/lookup"_s,
            FakeReply::json(
                200, QJsonObject{
                         {u"incident"_s, QJsonObject{{u"reference"_s, u"VQ-7K2P"_s},
                                                     {u"occurredAt"_s, u"2026-05-02T08:00:00Z"_s},
                                                     {u"operation"_s, u"chat.reply"_s},
                                                     {u"cause"_s, u"upstream timeout"_s},
                                                     {u"status"_s, 502}}},
                         {u"publicResponse"_s, u"The model did not answer in time."_s}}));
    auto* page = openPage<AdminErrorsWidget>(u"Errors"_s);
    ASSERT_TRUE(page);
    auto* lookup = page->findChild<QPushButton*>(u"admin-error-lookup"_s);
    EXPECT_FALSE(lookup->isEnabled());
    auto* field = page->findChild<QLineEdit*>(u"admin-error-reference"_s);
    // The spaces check that text from the field is trimmed too: the body further down holds the
    // bare reference.
    field->insert(u" VQ-7K2P "_s);
    ASSERT_TRUE(lookup->isEnabled());
    lookup->click();
    auto* seen = shown<SelectableText>(page, u"admin-error-public"_s);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text(), u"The model did not answer in time."_s);
    EXPECT_EQ(vudi.requestsTo(u"/api/admin/diagnostics/lookup"_s).last().json(),
              (QJsonObject{{u"reference"_s, u"VQ-7K2P"_s}}));
    saveScreenshot(*window->sheetHost(), u"admin-errors"_s);
}

} // namespace AdminErrorsTestLocal
