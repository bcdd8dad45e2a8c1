/*
 * Checks the model behind the account sheet without any widget: how it fills from an account,
 * which keys it would send, when it may be saved and what a save leaves behind. A test stores an
 * account in the workspace, builds a view over it, edits through the setters, then reads changes()
 * or runs save() to its end. The outcome is read from the view, from the workspace's account and
 * error line, and from the requests the fake server recorded.
 */
#include "app/settings/PreferencesView.h"
#include "tests/app/settings/SettingsFixture.h"
#include "tests/support/AwaitTask.h"

namespace PreferencesViewTestLocal {

// The label is the upper-cased id, so "m1" is shown as "M1" and a mix-up of label and id shows in
// a comparison.
QJsonObject model(const QString& id, const QStringList& levels)
{
    return {{u"id"_s, id},
            {u"label"_s, id.toUpper()},
            {u"thinkingLevels"_s, QJsonArray::fromStringList(levels)}};
}

// Every key the sheet edits, with a reasoning level of its model.
QJsonObject fullAccount()
{
    return {{u"name"_s, u"Ada"_s},          {u"email"_s, u"ada@example.com"_s},
            {u"defaultMode"_s, u"agent"_s}, {u"defaultHarness"_s, u"dsh"_s},
            {u"defaultModel"_s, u"m1"_s},   {u"defaultThinking"_s, u"high"_s},
            {u"defaultRurur"_s, true},      {u"rururHelpers"_s, 3},
            {u"visuals"_s, u"rich"_s},      {u"timeZone"_s, u"Asia/Tokyo"_s}};
}

class PreferencesViewTest : public SettingsFixture
{
protected:
    PreferencesViewTest()
    {
        // The level lists are chosen to clash: m1 and m2 share no level and m3 has none, so a
        // switch of model has to replace the level or empty it.
        PartWrites::setModels(*workspace, {Record(model(u"m1"_s, {u"low"_s, u"high"_s})),
                                           Record(model(u"m2"_s, {u"minimal"_s, u"x high"_s})),
                                           Record(model(u"m3"_s, {}))});
    }

    std::unique_ptr<PreferencesView> sheet(const QJsonObject& account)
    {
        // The account goes in before the view is built, because the view fills its fields from the
        // workspace's account.
        setAccount(account);
        return std::make_unique<PreferencesView>(context());
    }
};

// changes() compares the fields with the account. The bare-account row shows that a default filled
// in for a missing key counts as a difference: visuals has no stored value, so "auto" is sent.
TEST_F(PreferencesViewTest, SendsOnlyWhatDiffersFromTheAccount)
{
    const struct
    {
        const char* name;
        QJsonObject account;
        std::function<void(PreferencesView&)> edit;
        QJsonObject sent;
    } cases[] = {
        {"nothing edited on a full account", fullAccount(), [](PreferencesView&) {}, {}},
        {"the filled-in defaults of a bare account",
         {{u"name"_s, u"Ada"_s}},
         [](PreferencesView&) {},
         {{u"defaultMode"_s, u"chat"_s},
          {u"defaultHarness"_s, u"pi"_s},
          {u"visuals"_s, u"auto"_s},
          {u"timeZone"_s, u"Europe/Berlin"_s},
          {u"rururHelpers"_s, 1}}},
        {"helpers with Rurur off",
         [] {
             // Only defaultRurur is turned off, so the row proves that a new helper count is sent
             // even while the switch it belongs to is off.
             QJsonObject account = fullAccount();
             account.insert(u"defaultRurur"_s, false);
             return account;
         }(),
         [](PreferencesView& view) { view.setHelpers(5); },
         {{u"rururHelpers"_s, 5}}},
        {"an emptied field leaves the stored value, a spaced name goes as typed",
         fullAccount(),
         [](PreferencesView& view) {
             // The name keeps its outer spaces in the body. The emptied mode differs from the
             // stored "agent" too, yet an empty value is left out instead of being sent as a
             // blank.
             view.setName(u" Ada L "_s);
             view.setMode(QString());
         },
         {{u"name"_s, u" Ada L "_s}}},
        {"the password keys go together with the other changes",
         fullAccount(),
         [](PreferencesView& view) {
             view.setVisuals(u"off"_s);
             // Both password fields are filled here, which is what brings in signOutDevices. Its
             // true is the view's own default, as the row never sets it.
             view.setCurrent(u"old secret"_s);
             view.setPassword(u"new secret!"_s);
         },
         {{u"visuals"_s, u"off"_s},
          {u"currentPassword"_s, u"old secret"_s},
          {u"newPassword"_s, u"new secret!"_s},
          {u"signOutDevices"_s, true}}},
        {"only a current password sends no password keys",
         fullAccount(),
         [](PreferencesView& view) { view.setCurrent(u"old secret"_s); },
         {}},
        {"the device's zone and Rurur off",
         fullAccount(),
         [](PreferencesView& view) {
             // The stored zone is Asia/Tokyo and the fixture's request reports Europe/Berlin, so
             // taking the device's zone is a real change.
             view.useDeviceTimeZone();
             view.setRurur(false);
         },
         {{u"timeZone"_s, u"Europe/Berlin"_s}, {u"defaultRurur"_s, false}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // sheet() stores the row's account again and builds a new view, so no edit carries over
        // from the row before.
        const auto view = sheet(entry.account);
        entry.edit(*view);
        EXPECT_EQ(view->changes(workspace->account()), entry.sent);
    }
}

TEST_F(PreferencesViewTest, SaveNeedsANameAndAWholePasswordChange)
{
    const struct
    {
        const char* name;
        QString displayName;
        QString current;
        QString password;
        bool enabled;
    } cases[] = {
        {"a name", u"Ada"_s, {}, {}, true},
        {"no name", {}, {}, {}, false},
        {"a name of spaces", u"   "_s, {}, {}, false},
        {"only the current password", u"Ada"_s, u"old"_s, {}, false},
        {"a new password of 9 characters", u"Ada"_s, u"old"_s, u"123456789"_s, false},
        {"a new password without the current one", u"Ada"_s, {}, u"1234567890"_s, false},
        {"a whole password change", u"Ada"_s, u"old"_s, u"1234567890"_s, true},
    };
    // One view serves all the rows, so each row writes all three fields, the empty ones too.
    // Otherwise a password from an earlier row would still count in a later one.
    const auto view = sheet(fullAccount());
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        view->setName(entry.displayName);
        view->setCurrent(entry.current);
        view->setPassword(entry.password);
        // The password rule is all or nothing: both fields empty, or a current password with a new
        // one of at least 10 characters. The rows with 9 and 10 digits sit on either side of that
        // limit.
        EXPECT_EQ(view->canSave(), entry.enabled);
    }
}

TEST_F(PreferencesViewTest, AModelKeepsTheReasoningLevelOnlyWhenItOffersIt)
{
    QJsonObject account = fullAccount();
    // "medium" is not among m1's levels "low" and "high", so the view falls back to the first one
    // offered.
    account.insert(u"defaultThinking"_s, u"medium"_s);
    const auto view = sheet(account);
    // Filling from the account corrects a level the model does not offer.
    EXPECT_EQ(view->thinking(), u"low"_s);
    // "high" is valid for m1 but unknown to m2, so the switch below has to drop it for m2's first
    // level, "minimal".
    view->setThinking(u"high"_s);
    view->setModel(u"m2"_s);
    EXPECT_EQ(view->thinking(), u"minimal"_s);
    EXPECT_EQ(
        ModelChoices::levelChoices(view->levels()),
        (QList<ModelChoices::Choice>{{u"Minimal"_s, u"minimal"_s}, {u"X High"_s, u"x high"_s}}));
    view->setModel(u"m3"_s);
    EXPECT_TRUE(view->levels().isEmpty());
    EXPECT_EQ(view->thinking(), QString());
    // An empty level is not sent, so the stored one stays on the server.
    EXPECT_EQ(view->changes(workspace->account()), (QJsonObject{{u"defaultModel"_s, u"m3"_s}}));
}

TEST_F(PreferencesViewTest, AStoredModelTheServerNoLongerListsKeepsARow)
{
    QJsonObject account = fullAccount();
    account.insert(u"defaultModel"_s, u"gone"_s);
    const auto view = sheet(account);
    const QList<ModelChoices::Choice> choices = view->modelChoices();
    // Three listed models plus one extra row for the stored id "gone". The extra row comes first
    // and keeps that id as its value, so opening the sheet does not change the model.
    ASSERT_EQ(choices.size(), 4);
    EXPECT_EQ(choices.first(), (ModelChoices::Choice{u"Current default"_s, u"gone"_s}));
    EXPECT_EQ(choices.at(1), (ModelChoices::Choice{u"M1"_s, u"m1"_s}));
    EXPECT_TRUE(view->changes(workspace->account()).isEmpty());
}

TEST_F(PreferencesViewTest, NothingToSaveClosesWithoutARequest)
{
    const auto view = sheet(fullAccount());
    int finished = 0;
    QObject::connect(view.get(), &PreferencesView::finished, [&] { ++finished; });
    awaitTask(view->save());
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(view->saving());
    // finished alone would not prove this, as a successful save emits it too. The request list
    // shows that nothing reached the server.
    EXPECT_TRUE(vudi.requestsTo(u"/api/auth/me").isEmpty());
}

TEST_F(PreferencesViewTest, ASaveReplacesTheAccountRefreshesAndCloses)
{
    answerSaves();
    const auto view = sheet(fullAccount());
    int finished = 0;
    QObject::connect(view.get(), &PreferencesView::finished, [&] { ++finished; });
    view->setName(u"Grace"_s);
    view->setCurrent(u"old secret"_s);
    view->setPassword(u"new secret!"_s);
    view->setSignOut(false);
    awaitTask(view->save());
    // One PATCH carries the name and the password keys together, and the unchecked sign-out goes
    // as an explicit false rather than being left out.
    EXPECT_EQ(bodies(u"/api/auth/me", "PATCH"),
              (QList<QJsonObject>{{{u"name"_s, u"Grace"_s},
                                   {u"currentPassword"_s, u"old secret"_s},
                                   {u"newPassword"_s, u"new secret!"_s},
                                   {u"signOutDevices"_s, false}}}));
    EXPECT_EQ(workspace->account().text(u"name"_s), u"Grace"_s);
    // The fixture answers the list routes, so the one chat request seen here comes from the
    // refresh after the save.
    EXPECT_EQ(vudi.requestsTo(u"/api/chats").size(), 1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(view->saving());
    EXPECT_FALSE(workspace->alerts().error());
}

TEST_F(PreferencesViewTest, AFailedSaveKeepsTheSheetAndReportsToTheWindow)
{
    const struct
    {
        const char* name;
        FakeReply reply;
        QString sentence;
        int expiries;
    } cases[] = {
        {"a refusal",
         FakeReply::json(400, QJsonObject{{u"message"_s, u"Current password is wrong."_s}}),
         u"Current password is wrong."_s, 0},
        {"another user's answer",
         FakeReply::json(200, QJsonObject{{u"user"_s, QJsonObject{{u"id"_s, u"u2"_s}}}}),
         u"Account update could not be verified."_s, 0},
        {"an expired sign-in",
         FakeReply::json(401, QJsonObject{{u"message"_s, u"Sign in again."_s}}),
         u"Sign in again."_s, 1},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The expiry counter and the error line belong to the fixture and outlive a row, so both
        // are cleared before the next reply is tried.
        expiries = 0;
        workspace->alerts().dismissError();
        vudi.on("PATCH", u"/api/auth/me", entry.reply);
        const auto view = sheet(fullAccount());
        int finished = 0;
        QObject::connect(view.get(), &PreferencesView::finished, [&] { ++finished; });
        view->setName(u"Grace"_s);
        awaitTask(view->save());
        // The second row is a 200, but its user id is "u2" while the fixture's account is "u1".
        // The view treats that as a failure and the stored account stays as it was.
        EXPECT_EQ(view->problem(), entry.sentence);
        EXPECT_EQ(finished, 0);
        EXPECT_FALSE(view->saving());
        // The typed name survives in the view while the workspace still holds "Ada", so the person
        // can try again without typing it anew.
        EXPECT_EQ(view->name(), u"Grace"_s);
        EXPECT_EQ(workspace->account().text(u"name"_s), u"Ada"_s);
        EXPECT_EQ(expiries, entry.expiries);
        // For the expired sign-in the error line is left unchecked; that row is judged by the
        // expiry count and the view's own problem text.
        if (entry.expiries == 0) {
            EXPECT_EQ(workspace->alerts().error(), entry.sentence);
        }
    }
}

} // namespace PreferencesViewTestLocal
