/*
 * Drives the settings through the real window: it opens them from the account menu or the Tools
 * sheet, works their controls by object name and checks what reaches the fake server and the
 * workspace. The fixture fills the account and the models, registers the screens and shows a
 * window built on them; openTab() then leads from Tools to one settings page. Replies arrive
 * through the event loop, so a test waits for a visible result before it reads the requests.
 * Several tests also store a screenshot of the sheet.
 */
#include "app/keys/KeyScreens.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SelectableText.h"
#include "app/kit/SheetHost.h"
#include "app/settings/AccessSettingsWidget.h"
#include "app/settings/AppearanceSettingsWidget.h"
#include "app/settings/ChatDefaultsSettingsWidget.h"
#include "app/settings/NotificationSettingsWidget.h"
#include "app/settings/PreferencesViewWidget.h"
#include "app/settings/ProfileSettingsWidget.h"
#include "app/settings/SettingsScreenWidget.h"
#include "app/web/WebFallback.h"
#include "app/web/WebFallbackWidget.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/ToolsViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/settings/SettingsFixture.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/WaitUntil.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace SettingsWidgetTestLocal {

// The settings reached the way a person reaches them: the account menu and the Tools sheet.
class SettingsWidgetTest : public SettingsFixture
{
protected:
    SettingsWidgetTest()
    {
        // The account has a value for each field the sheet would otherwise fill in by itself. A
        // save then sends just what the test edited, which the exact comparison of bodies relies
        // on.
        setAccount({{u"name"_s, u"Ada"_s},
                    {u"email"_s, u"ada@example.com"_s},
                    {u"defaultMode"_s, u"chat"_s},
                    {u"defaultHarness"_s, u"pi"_s},
                    {u"defaultModel"_s, u"m1"_s},
                    {u"defaultThinking"_s, u"low"_s},
                    {u"visuals"_s, u"auto"_s},
                    {u"rururHelpers"_s, 1},
                    {u"timeZone"_s, u"Asia/Tokyo"_s}});
        PartWrites::setModels(*workspace,
                              {Record(QJsonObject{{u"id"_s, u"m1"_s},
                                                  {u"label"_s, u"Model One"_s},
                                                  {u"thinkingLevels"_s, QJsonArray{u"low"_s}}})});
        registerWindowScreens(screens);
        registerKeyScreens(screens);
        // The callback counts how often a changed appearance is applied, so a test can tell a
        // stored choice from one that also took effect.
        registerSettingsScreens(screens, [this] { ++applied; });
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(900, 700);
        window->show();
        // The handler reads the workspace's account when a request comes in, so a test may replace
        // the account later and still get an answer that matches it.
        answerSaves();
    }

    // The window was built on the workspace and the screen registry, so it is destroyed first,
    // while both still exist.
    ~SettingsWidgetTest() override { window.reset(); }

    // Tools, then the row of one settings tab.
    SettingsScreenWidget* openTab(const QString& row)
    {
        // Opening Tools replaces whatever sheet was set, and the row is then clicked by its object
        // name, such as "settings-profile". The result is null when Tools is not shown or the page
        // opened is not a settings screen.
        window->view().setSheet(Sheet(u"tools"_s));
        auto* tools = window->sheetHost()->findChild<ToolsViewWidget*>();
        if (!tools)
            return nullptr;
        tools->findChild<QPushButton*>(row)->click();
        return tools->current()->findChild<SettingsScreenWidget*>();
    }

    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
    int applied = 0;
};

TEST_F(SettingsWidgetTest, TheAccountMenuOpensTheSheetThatSavesAndCloses)
{
    auto* menu = window->findChild<QMenu*>(u"account-entries"_s);
    ASSERT_TRUE(menu);
    menu->findChild<QAction*>(u"account-settings"_s)->trigger();
    // The sheet host exists only while a sheet is open, so it is checked before the search. The
    // sheet is then asserted, which ends the test here instead of crashing on a null pointer.
    auto* sheet =
        window->sheetHost() ? window->sheetHost()->findChild<PreferencesViewWidget*>() : nullptr;
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLineEdit*>(u"preferences-name"_s)->text(), u"Ada"_s);
    EXPECT_EQ(sheet->findChild<QComboBox*>(u"preferences-model"_s)->currentText(), u"Model One"_s);
    EXPECT_EQ(sheet->findChild<SelectableText*>(u"preferences-time-zone"_s)->text(),
              u"Asia/Tokyo"_s);
    auto* name = sheet->findChild<QLineEdit*>(u"preferences-name"_s);
    // insert() puts text at the cursor and replaces a selection. Without selecting first, "Grace"
    // would be joined to "Ada".
    name->selectAll();
    name->insert(u"Grace"_s);
    auto* password = sheet->findChild<QLineEdit*>(u"preferences-password"_s);
    auto* signOut = sheet->findChild<QCheckBox*>(u"preferences-sign-out"_s);
    // The sign-out box has no meaning without a new password, so it stays hidden until the first
    // characters are typed.
    EXPECT_FALSE(signOut->isVisible());
    sheet->findChild<QLineEdit*>(u"preferences-current"_s)->insert(u"old secret"_s);
    password->insert(u"123"_s);
    EXPECT_TRUE(signOut->isVisible());
    auto* save = sheet->findChild<QPushButton*>(u"preferences-save"_s);
    // Three characters are too few for a new password. The seven inserted next bring it to
    // "1234567890", ten characters, which is the shortest accepted.
    EXPECT_FALSE(save->isEnabled());
    password->insert(u"4567890"_s);
    saveScreenshot(*window->sheetHost(), u"account-settings"_s);

    ASSERT_TRUE(save->isEnabled());
    save->click();
    // The save runs through the event loop and the sheet closes only at its end, so the missing
    // host is the sign that the account and the requests can be read.
    ASSERT_TRUE(waitUntil([&] { return !window->sheetHost(); }));
    EXPECT_EQ(workspace->account().text(u"name"_s), u"Grace"_s);
    EXPECT_EQ(bodies(u"/api/auth/me", "PATCH"),
              (QList<QJsonObject>{{{u"name"_s, u"Grace"_s},
                                   {u"currentPassword"_s, u"old secret"_s},
                                   {u"newPassword"_s, u"1234567890"_s},
                                   {u"signOutDevices"_s, true}}}));
}

TEST_F(SettingsWidgetTest, TheSheetStaysWhileItsSaveRuns)
{
    QJsonObject user = workspace->account().fields();
    user.insert(u"visuals"_s, u"rich"_s);
    // The reply is held back by the fake server, which keeps the save under way until release()
    // and gives the test time to try to close the sheet. The user in it already has the new
    // visuals, as a fixed reply does not merge the body.
    vudi.on("PATCH", u"/api/auth/me", FakeReply::json(200, QJsonObject{{u"user"_s, user}}).held());
    window->view().setSheet(Sheet(u"preferences"_s));
    auto* sheet = window->sheetHost()->findChild<PreferencesViewWidget*>();
    ASSERT_TRUE(sheet);
    auto* visuals = sheet->findChild<QComboBox*>(u"preferences-visuals"_s);
    visuals->setCurrentIndex(visuals->findData(u"rich"_s));
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the person,
    // so the signal is sent by hand.
    Q_EMIT visuals->activated(visuals->currentIndex());
    sheet->findChild<QPushButton*>(u"preferences-save"_s)->click();
    // Waits until the request has reached the server. Before that the sheet might not be saving
    // yet and the checks below would mean little.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    SheetHost* host = window->sheetHost();
    EXPECT_TRUE(host->held());
    EXPECT_FALSE(sheet->findChild<QPushButton*>(u"preferences-cancel"_s)->isEnabled());
    // reject() is how a dialog is dismissed, as with Escape. While the save runs it must have no
    // effect, and settle() gives a delayed close the chance to show itself.
    host->reject();
    settle();
    // Comparing with the pointer taken earlier also rules out that the sheet was closed and opened
    // anew.
    EXPECT_EQ(window->sheetHost(), host);
    vudi.release(u"/api/auth/me");
    ASSERT_TRUE(waitUntil([&] { return !window->sheetHost(); }));
    EXPECT_EQ(workspace->account().text(u"visuals"_s), u"rich"_s);
}

TEST_F(SettingsWidgetTest, ToolsOpensTheProfilePageWithItsPremiumUse)
{
    vudi.on("GET", u"/api/premium",
            FakeReply::json(200, QJsonObject{{u"premium"_s, true},
                                             {u"usedMicros"_s, 2500000},
                                             {u"limitCents"_s, 1000},
                                             {u"verified"_s, true}}));
    SettingsScreenWidget* screen = openTab(u"settings-profile"_s);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->findChild<QToolButton*>(u"open-on-web"_s));
    auto* page = dynamic_cast<ProfileSettingsWidget*>(screen->page());
    ASSERT_TRUE(page);
    // The row with the premium use appears only after the load has been answered, so its presence
    // also tells that the verified row can be read.
    ASSERT_TRUE(waitUntil([&] { return page->findChild<SelectableText*>(u"profile-used"_s); }));
    EXPECT_EQ(page->findChild<SelectableText*>(u"profile-verified"_s)->text(), u"On"_s);

    auto* name = page->findChild<QLineEdit*>(u"profile-name"_s);
    auto* saveName = page->findChild<QPushButton*>(u"profile-save-name"_s);
    EXPECT_FALSE(saveName->isEnabled());
    // Nothing is selected, so the text is added at the end of "Ada" and gives "Ada Lovelace".
    name->insert(u" Lovelace"_s);
    ASSERT_TRUE(saveName->isEnabled());
    saveName->click();
    // The page is done before the account is read, since the new name arrives with the server's
    // answer.
    ASSERT_TRUE(waitUntil([&] { return page->settings().done() == u"Name saved"_s; }));
    EXPECT_EQ(workspace->account().text(u"name"_s), u"Ada Lovelace"_s);
    EXPECT_FALSE(saveName->isEnabled());
    saveScreenshot(*window->sheetHost(), u"settings-profile"_s);
}

TEST_F(SettingsWidgetTest, ToolsOpensTheThemeAndTheAlertsWithTheirWayToEmail)
{
    SettingsScreenWidget* screen = openTab(u"settings-appearance"_s);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(dynamic_cast<AppearanceSettingsWidget*>(screen->page()));
    EXPECT_TRUE(screen->findChild<QRadioButton*>(u"appearance-system"_s)->isChecked());
    screen->findChild<QRadioButton*>(u"appearance-dark"_s)->click();
    // The choice is written under its raw name and applied once, on the click itself, with no save
    // button and no wait.
    EXPECT_EQ(preferences.value(u"appearance"_s).toString(), u"dark"_s);
    EXPECT_EQ(applied, 1);
    saveScreenshot(*window->sheetHost(), u"settings-appearance"_s);

    // Going back leaves the Tools sheet open and returns to its rows. openTab() is not used here,
    // as this test moves between pages inside one sheet.
    window->sheetHost()->findChild<QToolButton*>(u"tools-back"_s)->click();
    auto* tools = window->sheetHost()->findChild<ToolsViewWidget*>();
    tools->findChild<QPushButton*>(u"settings-notifications"_s)->click();
    screen = tools->current()->findChild<SettingsScreenWidget*>();
    ASSERT_TRUE(screen);
    auto* alerts = screen->findChild<QCheckBox*>(u"notifications-live-alerts"_s);
    alerts->click();
    EXPECT_TRUE(workspace->alerts().liveAlerts());
    saveScreenshot(*window->sheetHost(), u"settings-notifications"_s);
    // The button leads to the settings screen of another tab. The search covers the whole window
    // and takes just a visible Email screen, because the notifications screen may still be among
    // the children.
    screen->findChild<QPushButton*>(u"notifications-email"_s)->click();
    SettingsScreenWidget* email = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SettingsScreenWidget* shown : window->findChildren<SettingsScreenWidget*>())
            if (shown->tab() == ServerPage::Preference::Email && shown->isVisible())
                email = shown;
        return email != nullptr;
    }));
    EXPECT_EQ(email->windowTitle(), u"Email notifications"_s);
}

TEST_F(SettingsWidgetTest, ChatDefaultsWriteOnlyWhenTheirControlIsUsed)
{
    QJsonObject account = workspace->account().fields();
    account.insert(u"defaultRurur"_s, true);
    // 9 lies above the stepper's range of 1 to 6 and stands for a value stored from elsewhere.
    // Loading the page must neither change it nor send it.
    account.insert(u"rururHelpers"_s, 9);
    workspace->setAccount(Record(account));
    SettingsScreenWidget* screen = openTab(u"settings-defaults"_s);
    ASSERT_TRUE(screen);
    auto* page = dynamic_cast<ChatDefaultsSettingsWidget*>(screen->page());
    ASSERT_TRUE(page);
    // A loaded number outside the stepper's range is shown, not clamped or written back.
    EXPECT_EQ(page->findChild<QSpinBox*>(u"defaults-helpers"_s)->value(), 9);
    auto* visuals = page->findChild<QComboBox*>(u"defaults-visuals"_s);
    EXPECT_EQ(visuals->currentText(), u"Auto"_s);
    // Filling the controls sets their values in code. No request at this point shows that this is
    // not mistaken for an edit.
    EXPECT_TRUE(bodies(u"/api/auth/me", "PATCH").isEmpty());

    visuals->setCurrentIndex(visuals->findData(u"rich"_s));
    Q_EMIT visuals->activated(visuals->currentIndex());
    ASSERT_TRUE(waitUntil([&] { return page->settings().done() == u"Saved"_s; }));
    // One control writes one key. The count of 9 is absent from the body, so saving the visuals
    // does not carry other fields along.
    EXPECT_EQ(bodies(u"/api/auth/me", "PATCH"), (QList<QJsonObject>{{{u"visuals"_s, u"rich"_s}}}));
    EXPECT_EQ(visuals->currentText(), u"Rich"_s);
    EXPECT_EQ(page->findChild<QSpinBox*>(u"defaults-helpers"_s)->value(), 9);
    saveScreenshot(*window->sheetHost(), u"settings-defaults"_s);
}

// Both helper steppers show a stored number as it is but step only into 1 to 6.
TEST_F(SettingsWidgetTest, AStoredHelperCountStepsOnlyIntoOneToSix)
{
    const struct
    {
        const char* name;
        int stored;
        Qt::Key key;
        // The value after the key press. Without one the press must leave the number alone and
        // send nothing.
        std::optional<int> stepped;
    } rows[] = {
        {"above the range, down", 9, Qt::Key_Down, 6},
        {"above the range, up", 9, Qt::Key_Up, std::nullopt},
        {"below the range, up", 0, Qt::Key_Up, 1},
        {"below the range, down", 0, Qt::Key_Down, std::nullopt},
        {"inside, down", 3, Qt::Key_Down, 2},
        {"at the top, up", 6, Qt::Key_Up, std::nullopt},
    };
    // The events go straight to the stepper and are handled before sendEvent() returns, so the
    // widget needs no keyboard focus. The release follows each press, as with a real key.
    const auto press = [](QWidget* stepper, Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(stepper, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(stepper, &up);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject account = workspace->account().fields();
        // Rurur is on in each row, so the helper count is in use when its stepper is tried.
        account.insert(u"defaultRurur"_s, true);
        account.insert(u"rururHelpers"_s, row.stored);
        workspace->setAccount(Record(account));
        // Requests pile up across the rows, so each row counts from here instead of expecting a
        // fixed total.
        const qsizetype saves = bodies(u"/api/auth/me", "PATCH").size();

        SettingsScreenWidget* screen = openTab(u"settings-defaults"_s);
        ASSERT_TRUE(screen);
        auto* defaults = screen->page()->findChild<QSpinBox*>(u"defaults-helpers"_s);
        ASSERT_TRUE(defaults);
        EXPECT_EQ(defaults->value(), row.stored);
        press(defaults, row.key);
        // From 9, Down goes to 6, the nearest value inside the range, not to 8. From 0, Up goes to
        // 1. A press that leads further out does nothing.
        if (row.stepped) {
            ASSERT_TRUE(
                waitUntil([&] { return bodies(u"/api/auth/me", "PATCH").size() == saves + 1; }));
            // The stepper is free again once its save has ended. Only then does the wait below
            // show whether one press led to a second request.
            ASSERT_TRUE(waitUntil([&] { return defaults->isEnabled(); }));
            settle();
            EXPECT_EQ(bodies(u"/api/auth/me", "PATCH").size(), saves + 1);
            EXPECT_EQ(bodies(u"/api/auth/me", "PATCH").last(),
                      (QJsonObject{{u"rururHelpers"_s, *row.stepped}}));
        } else {
            // There is no result to wait for when nothing should happen, so queued work is run
            // before the count is compared.
            settle();
            EXPECT_EQ(bodies(u"/api/auth/me", "PATCH").size(), saves);
        }
        EXPECT_EQ(defaults->value(), row.stepped.value_or(row.stored));
        window->view().setSheet(std::nullopt);

        // The save above put the stepped number into the account: after the first row it holds 6.
        // The stored number is put back so that the sheet starts from the same 9 as the page did.
        workspace->setAccount(Record(account));
        window->view().setSheet(Sheet(u"preferences"_s));
        auto* sheet = window->sheetHost()->findChild<PreferencesViewWidget*>();
        ASSERT_TRUE(sheet);
        auto* preferences = sheet->findChild<QSpinBox*>(u"preferences-helpers"_s);
        EXPECT_EQ(preferences->value(), row.stored);
        press(preferences, row.key);
        EXPECT_EQ(preferences->value(), row.stepped.value_or(row.stored));
        // The number is read from the widget and from the view behind it. If the two differed, the
        // sheet would show one count and save another.
        EXPECT_EQ(sheet->view().helpers(), row.stepped.value_or(row.stored));
        // The sheet is closed without saving, so its step does not reach the account.
        window->view().setSheet(std::nullopt);
    }
}

TEST_F(SettingsWidgetTest, EveryTabOpensItsPageUnderOpenOnWebForTheSameTab)
{
    for (const ServerPage::Preference tab : ServerPage::allPreferences()) {
        // The row's object name is built from the tab's raw value, so a tab added to the list is
        // covered here without a change to the test, provided Tools names its row the same way.
        const QString row = u"settings-"_s + ServerPage::rawValue(tab);
        SCOPED_TRACE(row.toStdString());
        SettingsScreenWidget* screen = openTab(row);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->tab(), tab);
        auto* web = screen->findChild<WebFallbackWidget*>(u"open-on-web"_s);
        ASSERT_TRUE(web);
        EXPECT_EQ(web->fallback().page(), ServerPage::settings(tab));
        // Another area's page (the keys) or, with none yet, the placeholder.
        EXPECT_TRUE(screen->page());
        // Closes Tools so that the next round starts from its rows and not from the page just
        // opened.
        window->view().setSheet(std::nullopt);
    }
    // The loop compares page values only. This spells out one real address, where the tab travels
    // in the query and the path stays "/settings".
    const QUrl apiKeys =
        ServerPage::settings(ServerPage::Preference::ApiKeys).url(workspace->api().origin(), false);
    EXPECT_EQ(apiKeys.path(), u"/settings"_s);
    EXPECT_EQ(apiKeys.query(), u"tab=api-keys"_s);
}

TEST_F(SettingsWidgetTest, AGuardedAllowIsSentOnlyAfterTheConfirmation)
{
    // The rule starts as "ask", so allowing it loosens the permission and has to be confirmed. The
    // coworker and the computer fill the page's other lists.
    const QJsonObject overview{
        {u"defaults"_s, QJsonArray{QJsonObject{{u"permission"_s, u"personal_share"_s},
                                               {u"setting"_s, u"ask"_s},
                                               {u"because"_s, u"Your account's rule."_s},
                                               {u"revision"_s, 3}}}},
        {u"coworkers"_s, QJsonArray{QJsonObject{{u"profileId"_s, u"p1"_s},
                                                {u"name"_s, u"Scout"_s},
                                                {u"projectName"_s, u"Atlas"_s},
                                                {u"badge"_s, u"paused"_s}}}},
        {u"computers"_s,
         QJsonArray{QJsonObject{{u"deviceId"_s, u"d1"_s},
                                {u"name"_s, u"Studio"_s},
                                {u"online"_s, true},
                                {u"line"_s, QJsonObject{{u"label"_s, u"Ask"_s}}}}}}};
    vudi.on("GET", u"/api/access", FakeReply::json(200, overview));
    vudi.on("PUT", u"/api/access/rule", FakeReply::json(200, QJsonObject()));
    SettingsScreenWidget* screen = openTab(u"settings-access"_s);
    ASSERT_TRUE(screen);
    auto* page = dynamic_cast<AccessSettingsWidget*>(screen->page());
    ASSERT_TRUE(page);
    QComboBox* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The picker is looked up anew on each poll, as it may not exist before the overview has
        // loaded, and it is kept for the steps below once it can be used.
        picker = page->findChild<QComboBox*>(u"access-personal_share"_s);
        return picker && picker->isVisible() && picker->isEnabled();
    }));
    EXPECT_EQ(picker->currentText(), u"Ask"_s);
    saveScreenshot(*window->sheetHost(), u"settings-access"_s);

    picker->setCurrentIndex(picker->findData(u"allowToday"_s));
    Q_EMIT picker->activated(picker->currentIndex());
    // The signal has already returned while the question is open, so the box does not block the
    // caller. It is found as a child of the page and answered through its button.
    auto* question = page->findChild<QMessageBox*>(u"access-confirmation"_s);
    ASSERT_TRUE(question);
    // Its words are plain, the informative ones too: no markup is drawn, no link opened.
    for (QLabel* label : question->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    // This check must come before the click: it proves that choosing the entry only asks and sends
    // nothing by itself.
    EXPECT_TRUE(bodies(u"/api/access/rule", "PUT").isEmpty());
    question->findChild<QPushButton*>(u"access-allow"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return page->settings().done() == u"Saved"_s; }));
    const QList<QJsonObject> sent = bodies(u"/api/access/rule", "PUT");
    ASSERT_EQ(sent.size(), 1);
    // The body names what was confirmed as "personal", not by the permission's id
    // "personal_share", and the choice "allowToday" goes as an end of "today".
    EXPECT_EQ(sent.first().value(u"confirmed"_s).toArray(), QJsonArray{u"personal"_s});
    EXPECT_EQ(sent.first().value(u"until"_s), u"today"_s);
}

} // namespace SettingsWidgetTestLocal
