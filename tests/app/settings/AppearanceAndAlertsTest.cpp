#include "app/settings/AppearanceSettings.h"
#include "app/settings/AppearanceSettingsWidget.h"
#include "app/settings/NotificationSettings.h"
#include "tests/app/settings/SettingsFixture.h"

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
    workspace->alerts().configure(false);
    EXPECT_FALSE(page.liveAlerts());
    EXPECT_EQ(changes, 2);
    page.openEmail();
    EXPECT_EQ(opened, 1);
}

} // namespace AppearanceAndAlertsTestLocal
