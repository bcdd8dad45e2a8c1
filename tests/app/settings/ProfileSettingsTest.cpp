/*
 * Checks the model behind the profile page: the premium figures, the list of unavailable models,
 * the name and password forms, and when the device sign-out is offered. Each test works on one
 * page object made with the fixture, scripts the fake server's answers, runs the page's tasks to
 * their end and reads its state. Name and password are saved separately, though both go as a PATCH
 * to the same route. Their errors stay on the page and do not reach the window's error line.
 */
#include "app/settings/ProfileSettings.h"
#include "app/kit/Words.h"
#include "tests/app/settings/SettingsFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PinnedLocale.h"

#include <QLocale>

namespace ProfileSettingsTestLocal {

class ProfileSettingsTest : public SettingsFixture
{
protected:
    ProfileSettingsTest()
    {
        // The page member is initialized before this body runs, so it exists before the account is
        // stored. The name test calls show() to bring the stored name into the field.
        setAccount({{u"name"_s, u"Ada"_s}, {u"email"_s, u"ada@example.com"_s}});
        answerSaves();
    }

    // The list grows over a whole test and is not reset between the rows of a table.
    QList<QJsonObject> saves() const { return bodies(u"/api/auth/me", "PATCH"); }

    ProfileSettings page{context()};
};

TEST_F(ProfileSettingsTest, PremiumUseAndTheModelSections)
{
    // The two amounts use different units: 1500000 millionths of a dollar are $1.50, and 2000
    // cents are $20.00.
    const QJsonObject used{{u"premium"_s, true},
                           {u"usedMicros"_s, 1500000},
                           {u"limitCents"_s, 2000},
                           {u"resetsAt"_s, u"2026-06-01T00:00:00Z"_s}};
    const struct
    {
        const char* name;
        QLocale locale;
        QJsonObject premium;
        QString amounts;
        bool verified;
    } cases[] = {
        {"amounts and a reset date", QLocale(QLocale::English, QLocale::UnitedStates), used,
         u"$1.50 of $20.00"_s, false},
        {"nothing given",
         QLocale(QLocale::English, QLocale::UnitedStates),
         {{u"premium"_s, true}, {u"verified"_s, false}},
         u"$0.00 of $0.00"_s,
         true},
        // Cents stay where the local money has none, and the dollar says whose it is.
        {"Japanese", QLocale(QLocale::Japanese, QLocale::Japan), used, u"$1.50 of $20.00"_s, false},
        {"Korean", QLocale(QLocale::Korean, QLocale::SouthKorea), used, u"$1.50 of $20.00"_s,
         false},
        {"Australian", QLocale(QLocale::English, QLocale::Australia), used,
         u"US$1.50 of US$20.00"_s, false},
        {"no language set (C)", QLocale::c(), used, u"$1.50 of $20.00"_s, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The locale is pinned before the load and stays so while the expected text is built,
        // because the date and the currency sign both depend on it.
        const PinnedLocale pinned(entry.locale);
        vudi.on("GET", u"/api/premium", FakeReply::json(200, entry.premium));
        awaitTask(page.load());
        EXPECT_TRUE(page.showsPremium());
        // The date half of the expected text comes from Words::date under the same locale, so only
        // the amounts are spelled out. In the row without figures both amounts fall back to $0.00.
        EXPECT_EQ(page.premiumUse(),
                  entry.amounts + u" · resets "_s +
                      Words::date(entry.premium.value(u"resetsAt"_s).toString()));
        // What counts is that the answer has a "verified" key, not its value: false still shows
        // the section, and the rows without the key hide it.
        EXPECT_EQ(page.showsVerified(), entry.verified);
    }
}

TEST_F(ProfileSettingsTest, OnlyUnavailableModelsAreListedWithTheirReason)
{
    // "b" has neither a label nor an "available" key, so it counts as unavailable and is listed by
    // its id. "c" has a label but no reason and gets the general wording.
    const QJsonArray models{
        QJsonObject{{u"id"_s, u"a"_s}, {u"label"_s, u"Alpha"_s}, {u"available"_s, true}},
        QJsonObject{{u"id"_s, u"b"_s}, {u"reason"_s, u"Limit reached"_s}},
        QJsonObject{{u"id"_s, u"c"_s}, {u"label"_s, u"Gamma"_s}, {u"available"_s, false}}};
    vudi.on("GET", u"/api/premium",
            FakeReply::json(200, QJsonObject{{u"premium"_s, true}, {u"models"_s, models}}));
    awaitTask(page.load());
    EXPECT_EQ(page.unavailableModels(),
              (QList<std::pair<QString, QString>>{{u"b"_s, u"Limit reached"_s},
                                                  {u"Gamma"_s, u"Not available"_s}}));
}

TEST_F(ProfileSettingsTest, AFailedPremiumLoadHidesTheSectionsSilently)
{
    // A good answer comes first, so that the failed load has sections to hide. Without it they
    // might just never have been shown.
    vudi.on("GET", u"/api/premium", FakeReply::json(200, QJsonObject{{u"premium"_s, true}}));
    awaitTask(page.load());
    vudi.on("GET", u"/api/premium", FakeReply::json(500, QJsonObject()));
    awaitTask(page.load());
    EXPECT_FALSE(page.showsPremium());
    EXPECT_FALSE(page.showsVerified());
    EXPECT_FALSE(page.problem());
    EXPECT_FALSE(workspace->alerts().error());
}

TEST_F(ProfileSettingsTest, ShowingRefillsTheNameAndSavingSendsItTrimmed)
{
    vudi.on("GET", u"/api/premium", FakeReply::json(200, QJsonObject()));
    page.setName(u"unsaved"_s);
    page.show();
    // show() throws away the unsaved text. The name then equals the stored one, so there is
    // nothing to save.
    EXPECT_EQ(page.name(), u"Ada"_s);
    EXPECT_FALSE(page.canSaveName());
    page.setName(u"   "_s);
    EXPECT_FALSE(page.canSaveName());
    page.setName(u"  Grace "_s);
    ASSERT_TRUE(page.canSaveName());
    awaitTask(page.saveName());
    EXPECT_EQ(saves(), (QList<QJsonObject>{{{u"name"_s, u"Grace"_s}}}));
    EXPECT_EQ(page.done(), u"Name saved"_s);
    // The field keeps the spaces as typed although "Grace" was sent. Saving is closed again all
    // the same, so the comparison with the account ignores outer spaces.
    EXPECT_EQ(page.name(), u"  Grace "_s);
    EXPECT_FALSE(page.canSaveName());
}

TEST_F(ProfileSettingsTest, APasswordIsCheckedInOrderAndClearedOnlyOnSuccess)
{
    const struct
    {
        const char* name;
        QString current;
        QString password;
        QString confirm;
        std::optional<QString> problem;
    } cases[] = {
        {"no current password", {}, u"short"_s, u"other"_s, u"Enter your current password."_s},
        {"nine characters before the match", u"old"_s, u"123456789"_s, u"other"_s,
         u"Use at least 10 characters."_s},
        {"no match", u"old"_s, u"1234567890"_s, u"1234567891"_s,
         u"The new passwords do not match."_s},
        {"as typed, spaces included", u" old "_s, u" 123456789 "_s, u" 123456789 "_s, std::nullopt},
    };
    // The row that succeeds must stay last: saves() collects over the whole loop, and the rows
    // before it expect it to be empty.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        page.setCurrent(entry.current);
        page.setPassword(entry.password);
        page.setConfirm(entry.confirm);
        awaitTask(page.changePassword());
        EXPECT_EQ(page.problem(), entry.problem);
        if (entry.problem) {
            // A refused attempt keeps the typed password, so the person can correct it.
            EXPECT_EQ(page.password(), entry.password);
            EXPECT_TRUE(saves().isEmpty());
        }
    }
    // The new password is 11 characters with its spaces and 9 without. Trimming would have failed
    // the length check, so this body proves it is used as typed.
    EXPECT_EQ(saves(), (QList<QJsonObject>{{{u"currentPassword"_s, u" old "_s},
                                            {u"newPassword"_s, u" 123456789 "_s},
                                            {u"signOutDevices"_s, true}}}));
    EXPECT_EQ(page.done(), u"Password changed. Your other sessions were signed out."_s);
    // Success empties all three fields, while the sign-out choice stays on.
    EXPECT_TRUE(page.current().isEmpty() && page.password().isEmpty() && page.confirm().isEmpty());
    EXPECT_TRUE(page.signOutDevices());
}

TEST_F(ProfileSettingsTest, ARefusedChangeShowsTheServersSentenceOnThePageOnly)
{
    vudi.on("PATCH", u"/api/auth/me",
            FakeReply::json(401, QJsonObject{{u"message"_s, u"Current password is wrong."_s}}));
    page.setCurrent(u"old"_s);
    page.setPassword(u"1234567890"_s);
    page.setConfirm(u"1234567890"_s);
    awaitTask(page.changePassword());
    EXPECT_EQ(page.problem(), u"Current password is wrong."_s);
    EXPECT_EQ(page.password(), u"1234567890"_s);
    // On this page a 401 means a wrong current password, not an ended session. The expiry handler
    // must stay quiet, or a typing mistake would be handled as a lost sign-in.
    EXPECT_EQ(expiries, 0);
    EXPECT_FALSE(workspace->alerts().error());
}

TEST_F(ProfileSettingsTest, TheDeviceSignOutShowsWithVodaOrADevice)
{
    EXPECT_FALSE(page.showsSignOut());
    PartWrites::setDevices(*workspace, {chatRecord(u"d1"_s)});
    EXPECT_TRUE(page.showsSignOut());
    // The devices are emptied again so that the last check rests on the Voda switch alone.
    PartWrites::setDevices(*workspace, {});
    PartWrites::setVodaEnabled(*workspace, true);
    EXPECT_TRUE(page.showsSignOut());
}

} // namespace ProfileSettingsTestLocal
