/*
 * Checks the two lists that give a person premium or verified models. One class, AdminModelAccess,
 * serves both, and its Group decides the paths, the field written and the caption. The model tests
 * check the captions, then setAccess(), which writes one person, reads the group's list again and
 * leaves its outcome in the page's activity. The widget test clicks a person's check box on both
 * pages and waits for the same writes.
 */
#include "app/admin/AdminModelAccess.h"
#include "app/admin/AdminModelAccessWidget.h"
#include "app/admin/AdminPage.h"
#include "tests/app/admin/AdminWindow.h"
#include <QCheckBox>
#include <QToolButton>

namespace AdminModelAccessTestLocal {

class AdminModelAccessTest : public AdminFixture
{
protected:
    // The expected texts depend on the locale, such as the comma in "12,345" and the bare "$", so
    // it is pinned for the whole test.
    PinnedLocale locale;
    AdminModelAccess premium{AdminModelAccess::Group::premium, api, request.account};
    AdminModelAccess verified{AdminModelAccess::Group::verified, api, request.account};
};

TEST_F(AdminModelAccessTest, CaptionsAndSwitches)
{
    // usedMicros counts millionths of a dollar, so 1500000 reads $1.50. The tokens are input plus
    // output: 12000 + 345 = 12,345. Missing fields count as zero, as the other two people show.
    const struct
    {
        const char* name;
        QJsonObject person;
        QString premiumCaption;
        QString verifiedCaption;
        // False for administrators and for disabled accounts. Already having premium does not
        // matter.
        bool switchable;
    } cases[] = {
        {"an administrator",
         {{u"isAdmin"_s, true},
          {u"usedMicros"_s, 1500000},
          {u"inputTokens"_s, 12000},
          {u"outputTokens"_s, 345}},
         u"$1.50 used · admin"_s,
         u"12,345 tokens this month"_s,
         false},
        {"a disabled account",
         {{u"disabled"_s, true}},
         u"$0.00 used"_s,
         u"0 tokens this month"_s,
         false},
        {"anyone else", {{u"premium"_s, true}}, u"$0.00 used"_s, u"0 tokens this month"_s, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(premium.caption(Record(entry.person)), entry.premiumCaption);
        EXPECT_EQ(verified.caption(Record(entry.person)), entry.verifiedCaption);
        EXPECT_EQ(AdminModelAccess::switchable(Record(entry.person)), entry.switchable);
    }
    // Without a name, the email address stands in for it.
    EXPECT_EQ(premium.name(Record(QJsonObject{{u"email"_s, u"bo@example.com"_s}})),
              u"bo@example.com"_s);
    // Nothing has been loaded yet, and the limit then reads as zero.
    EXPECT_EQ(premium.monthlyLimit(), u"$0.00"_s);
}

TEST_F(AdminModelAccessTest, EachSwitchWritesOnePersonAndReloadsTheList)
{
    // The limit comes in cents: 2550 is $25.50.
    vudi.on("GET", u"/api/admin/premium"_s,
            FakeReply::json(
                200, QJsonObject{{u"userLimitCents"_s, 2550},
                                 {u"users"_s, QJsonArray{QJsonObject{{u"id"_s, personId}}}}}));
    // This answer has no users at all, yet the verified case below still has to end in "Saved", so
    // a missing list is not an error.
    vudi.on("GET", u"/api/admin/verified"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on("PUT", u"/api/admin/premium/users/"_s + personId, FakeReply::json(200, QJsonObject{}));
    vudi.on("PATCH", u"/api/admin/users/"_s + personId + u"/verified"_s,
            FakeReply::json(200, QJsonObject{}));
    awaitTask(premium.load());
    EXPECT_EQ(premium.monthlyLimit(), u"$25.50"_s);
    {
        // Where "$" is the local dollar, the amount says it is in US dollars.
        const PinnedLocale canada(QLocale(QLocale::English, QLocale::Canada));
        // No load runs in between, so the amount is formatted when it is asked for and not when
        // the list arrives.
        EXPECT_EQ(premium.monthlyLimit(), u"US$25.50"_s);
    }
    const struct
    {
        AdminModelAccess* page;
        QString id;
        QString written;
        QJsonObject body;
        QString reloaded;
        // The last case has an id that the request action does not accept. Nothing is written, the
        // list is still read again, and the problem has to outlast that successful read.
        std::optional<QString> problem;
    } cases[] = {
        {&premium,
         personId,
         u"PUT /api/admin/premium/users/"_s + personId,
         {{u"premium"_s, true}},
         u"/api/admin/premium"_s,
         std::nullopt},
        {&verified,
         personId,
         u"PATCH /api/admin/users/"_s + personId + u"/verified"_s,
         {{u"verified"_s, true}},
         u"/api/admin/verified"_s,
         std::nullopt},
        {&premium, u"bo"_s, {}, {}, u"/api/admin/premium"_s, u"Reload this list."_s},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.written.toStdString());
        // The cases share one fake server, so the requests are counted from here on.
        const qsizetype from = received();
        awaitTask(entry.page->setAccess(Record(QJsonObject{{u"id"_s, entry.id}}), true));
        EXPECT_EQ(writes(from),
                  entry.written.isEmpty() ? QStringList() : QStringList{entry.written});
        if (!entry.written.isEmpty()) {
            // The write is the first request after from, ahead of the reload. In the refused case
            // that place belongs to the reload, so there is no body to compare.
            EXPECT_EQ(vudi.requests()[from].json(), entry.body);
        }
        // Exactly one reload, whether the write was sent or refused.
        EXPECT_EQ(reads(entry.reloaded, from), 1);
        EXPECT_EQ(entry.page->page().activity().problem(), entry.problem);
        EXPECT_EQ(entry.page->page().activity().done(),
                  entry.problem ? std::nullopt : std::optional<QString>(u"Saved"_s));
    }
}

class AdminModelAccessWidgetTest : public AdminWindow
{
protected:
    bool idle(AdminPage& page)
    {
        return waitUntil([&] { return !page.activity().busy(); });
    }
};

TEST_F(AdminModelAccessWidgetTest, PremiumAndVerifiedSwitchOnePerson)
{
    // The first person is the signed-in administrator. The second has neither a name nor flags, so
    // both pages may switch that account.
    const QJsonArray people{QJsonObject{{u"id"_s, meId},
                                        {u"name"_s, u"Ada"_s},
                                        {u"isAdmin"_s, true},
                                        {u"premium"_s, true},
                                        {u"usedMicros"_s, 1500000}},
                            QJsonObject{{u"id"_s, personId}, {u"email"_s, u"bo@example.com"_s}}};
    vudi.on("GET", u"/api/admin/premium"_s,
            FakeReply::json(200, QJsonObject{{u"userLimitCents"_s, 2500}, {u"users"_s, people}}));
    vudi.on("GET", u"/api/admin/verified"_s,
            FakeReply::json(200, QJsonObject{{u"users"_s, people}}));
    vudi.on("PUT", u"/api/admin/premium/users/"_s + personId, FakeReply::json(200, QJsonObject{}));
    vudi.on("PATCH", u"/api/admin/users/"_s + personId + u"/verified"_s,
            FakeReply::json(200, QJsonObject{}));
    const struct
    {
        QString title;
        QString screenshot;
        QString written;
    } cases[] = {
        {u"Premium models"_s, u"admin-premium"_s, u"PUT /api/admin/premium/users/"_s + personId},
        {u"Verified models"_s, u"admin-verified"_s,
         u"PATCH /api/admin/users/"_s + personId + u"/verified"_s},
    };
    // Both cases run in one window, so each has to leave its page before the next one can be
    // opened from the hub.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.title.toStdString());
        auto* page = openPage<AdminModelAccessWidget>(entry.title);
        ASSERT_TRUE(page);
        auto* theirs = shown<QCheckBox>(page, u"admin-access-"_s + personId);
        ASSERT_TRUE(theirs);
        // The administrator's own box is there but disabled, the widget's side of switchable().
        EXPECT_FALSE(page->findChild<QCheckBox*>(u"admin-access-"_s + meId)->isEnabled());
        saveScreenshot(*window->sheetHost(), entry.screenshot);
        theirs->click();
        // writes() looks at all requests since the test began. That works here because the two
        // cases wait for different paths.
        ASSERT_TRUE(waitUntil([&] { return writes().contains(entry.written); }));
        // A received write is not yet an answered one, so the message needs a wait of its own.
        ASSERT_TRUE(
            waitUntil([&] { return page->access().page().activity().done() == u"Saved"_s; }));
        tools()->findChild<QToolButton*>(u"tools-back"_s)->click();
        // Lets the events posted by going back run before the next page is opened.
        QCoreApplication::processEvents();
    }
}

} // namespace AdminModelAccessTestLocal
