/*
 * Checks how the appearance and alert settings behave when a choice is saved and when it cannot
 * be. Choices go through a page object or its widget into preferences, and apply counts how often
 * the theme is asked to be put in place. The second fixture stores light, makes the settings
 * folder refuse writes, and then expects the controls to fall back to the stored value with a
 * sentence that says why.
 */
#include "app/settings/AppearanceSettings.h"
#include "app/settings/AppearanceSettingsWidget.h"
#include "app/settings/NotificationSettings.h"
#include "app/settings/NotificationSettingsWidget.h"
#include "platform/SettingsPreferences.h"
#include "tests/app/settings/SettingsFixture.h"
#include "tests/support/ReadOnlyFolder.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

namespace AppearanceAndAlertsTestLocal {

class AppearanceAndAlertsTest : public SettingsFixture
{
protected:
    int applied = 0;
    std::function<void()> apply = [this] {
        ++applied;
    };
};

TEST_F(AppearanceAndAlertsTest, TheThemeStartsFromSystemAndIsAppliedWhenChosen)
{
    // Opening the page reads without storing: system is a default, not a written key.
    AppearanceSettings page(preferences, apply);
    EXPECT_EQ(page.appearance(), u"system"_s);
    EXPECT_FALSE(preferences.values().contains(u"appearance"_s));
    EXPECT_EQ(applied, 0);
    page.choose(u"dark"_s);
    EXPECT_EQ(preferences.value(u"appearance"_s).toString(), u"dark"_s);
    EXPECT_EQ(applied, 1);
    page.choose(u"system"_s);
    EXPECT_EQ(page.appearance(), u"system"_s);
    EXPECT_EQ(applied, 2);
}

TEST_F(AppearanceAndAlertsTest, TheThemePickerShowsTheStoredChoiceOrNone)
{
    const struct
    {
        std::optional<QString> stored;
        QString checked;
    } cases[] = {
        {std::nullopt, u"appearance-system"_s},
        {u"light"_s, u"appearance-light"_s},
        {u"sepia"_s, QString()},
    };
    // The case with nothing stored has to come first, since the cases share one preferences object
    // and no step removes the key. An unknown value such as sepia checks no button instead of
    // falling back to system.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.stored.value_or(u"nothing"_s).toStdString());
        if (entry.stored)
            preferences.setValue(u"appearance"_s, *entry.stored);
        AppearanceSettingsWidget page(preferences, apply);
        QStringList checked;
        for (QRadioButton* button : page.findChildren<QRadioButton*>())
            if (button->isChecked())
                checked.append(button->objectName());
        EXPECT_EQ(checked, entry.checked.isEmpty() ? QStringList() : QStringList{entry.checked});
    }
    EXPECT_EQ(applied, 0);
}

TEST_F(AppearanceAndAlertsTest, TheAlertSwitchFollowsTheWorkspaceAndKeepsTheChoice)
{
    int opened = 0;
    NotificationSettings page(workspace->alerts(), [&] { ++opened; });
    int changes = 0;
    QObject::connect(&page, &NotificationSettings::changed, [&] { ++changes; });
    EXPECT_FALSE(page.liveAlerts());
    page.setLiveAlerts(true);
    EXPECT_TRUE(workspace->alerts().liveAlerts());
    EXPECT_EQ(preferences.value(workspace->alertKey()).toBool(), true);
    // Changes the alerts without going through the page; the page must still notice, which makes
    // this the second change after its own.
    workspace->alerts().configure(false);
    EXPECT_FALSE(page.liveAlerts());
    EXPECT_EQ(changes, 2);
    page.openEmail();
    EXPECT_EQ(opened, 1);
}

// The settings file on a disk that takes no more writes, as a full one.
class UnsavedSettingsTest : public AppearanceAndAlertsTest
{
protected:
    void SetUp() override
    {
        // Order matters: light has to be stored before the folder refuses, so that a failed save
        // has a value to return to.
        ASSERT_TRUE(stored.setValue(u"appearance"_s, u"light"_s));
        folder.refuse();
        // A read-only folder does not stop root, so the failing write could not be produced and
        // the tests are skipped.
        if (!folder.refuses())
            GTEST_SKIP() << "root writes in a read-only folder";
    }

    // Declared before stored, which takes its path from it at construction and is destroyed first.
    ReadOnlyFolder folder;
    SettingsPreferences stored{folder.filePath(u"preferences.ini"_s)};
};

TEST_F(UnsavedSettingsTest, AThemeThatCannotBeSavedSaysSoAndTheSavedOneStays)
{
    AppearanceSettingsWidget page(stored, apply);
    page.resize(520, 320);
    page.show();
    auto* dark = page.findChild<QRadioButton*>(u"appearance-dark"_s);
    auto* light = page.findChild<QRadioButton*>(u"appearance-light"_s);
    auto* problem = page.findChild<QLabel*>(u"appearance-problem"_s);
    ASSERT_TRUE(dark && light && problem);
    EXPECT_FALSE(problem->isVisible());

    dark->click();
    EXPECT_TRUE(light->isChecked());
    EXPECT_FALSE(dark->isChecked());
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), Preferences::notSaved());
    EXPECT_EQ(stored.value(u"appearance"_s), u"light"_s);
    // The window follows what is saved.
    EXPECT_EQ(applied, 1);
    saveScreenshot(page, u"appearance-not-saved"_s);

    // With room again the choice is kept, and the sentence goes.
    folder.allow();
    dark->click();
    EXPECT_TRUE(dark->isChecked());
    EXPECT_FALSE(problem->isVisible());
    EXPECT_EQ(stored.value(u"appearance"_s), u"dark"_s);
}

TEST_F(UnsavedSettingsTest, AnAlertSwitchThatCannotBeSavedGoesBackAndTheErrorSaysWhy)
{
    Alerts alerts(
        stored, [] { return u"alerts.https://vudi.test.u1"_s; }, [] {});
    NotificationSettingsWidget page(alerts, [] {}, {});
    auto* live = page.findChild<QCheckBox*>(u"notifications-live-alerts"_s);
    ASSERT_NE(live, nullptr);

    live->click();
    EXPECT_FALSE(live->isChecked());
    EXPECT_FALSE(alerts.liveAlerts());
    EXPECT_EQ(alerts.error(), Preferences::notSaved());
    // A saved false would still be valid, so this shows that nothing was written, not merely that
    // alerts are off.
    EXPECT_FALSE(stored.value(u"alerts.https://vudi.test.u1"_s).isValid());
}

} // namespace AppearanceAndAlertsTestLocal
