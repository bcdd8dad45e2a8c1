/*
 * Checks the switch for background alerts at two levels: first the toggle object alone, then the
 * check box that the settings sheets show for it. Each test sets how the fake permission prompt or
 * the storage will answer, starts a change, and waits until the toggle is no longer busy or the
 * box is enabled again. Only then does it compare the shown position with what is stored. On and
 * off are read from the stored alert ledger, so a test can also begin with alerts on by putting a
 * ledger in the store.
 */
#include "app/sharing/BackgroundAlertToggle.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/settings/SettingsScreens.h"
#include "app/share/BackgroundAlerts.h"
#include "app/sharing/SharingScreens.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "platform/SettingsPreferences.h"
#include "tests/app/share/RoutesFixture.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace BackgroundAlertToggleTestLocal {

class BackgroundAlertToggleTest : public RoutesFixture
{
protected:
    BackgroundAlertToggleTest()
    {
        // Turning alerts on reads chats, agents and attention, so all three paths need an answer
        // before any test runs. Empty lists leave nothing to announce.
        vudi.on("GET", u"/api/chats",
                FakeReply::json(200, QJsonObject{{QStringLiteral("chats"), QJsonArray{}}}));
        vudi.on("GET", u"/api/agents",
                FakeReply::json(200, QJsonObject{{QStringLiteral("agents"), QJsonArray{}}}));
        vudi.on("GET", u"/api/attention",
                FakeReply::json(200, QJsonObject{{QStringLiteral("items"), QJsonArray{}}}));
    }
};

TEST_F(BackgroundAlertToggleTest, StaysAtItsOldPositionWhileBusyThenShowsWhatIsStored)
{
    BackgroundAlertToggle toggle(handoff.backgroundAlerts());
    EXPECT_FALSE(toggle.on());
    // Both flags start at the opposite of what is expected, so the checks below also fail if the
    // permission question is never asked.
    bool busyWhileAsked = false;
    bool onWhileAsked = true;
    notifications.onAsk = [&] {
        busyWhileAsked = toggle.busy();
        onWhileAsked = toggle.on();
    };
    toggle.want(true);
    ASSERT_TRUE(waitUntil([&] { return !toggle.busy(); }));
    EXPECT_TRUE(busyWhileAsked);
    EXPECT_FALSE(onWhileAsked);
    EXPECT_TRUE(toggle.on());
    EXPECT_FALSE(toggle.problem());

    // One shown notification is put in place first; without it the final isEmpty() check would
    // hold even if turning off cleared nothing.
    notifications.shown = {QStringLiteral("chat-a")};
    toggle.want(false);
    ASSERT_TRUE(waitUntil([&] { return !toggle.busy(); }));
    EXPECT_FALSE(toggle.on());
    // Off is stored as a missing key, not as a false value.
    EXPECT_FALSE(preferences.values().contains(QStringLiteral("background-alerts")));
    EXPECT_TRUE(notifications.shown.isEmpty());
}

TEST_F(BackgroundAlertToggleTest, ARefusalKeepsItOffWithTheSentenceUntilTheNextChange)
{
    notifications.granted = false;
    BackgroundAlertToggle toggle(handoff.backgroundAlerts());
    toggle.want(true);
    ASSERT_TRUE(waitUntil([&] { return !toggle.busy(); }));
    EXPECT_FALSE(toggle.on());
    EXPECT_EQ(toggle.problem(), BackgroundAlerts::refused());

    // Alerts are already off here, yet asking for off still counts as a change and clears the
    // sentence left by the refusal.
    toggle.want(false);
    ASSERT_TRUE(waitUntil([&] { return !toggle.busy(); }));
    EXPECT_FALSE(toggle.problem());
}

TEST_F(BackgroundAlertToggleTest, TurningOffThatCannotBeSavedKeepsThemOnWithTheSentence)
{
    ReadOnlyFolder folder;
    // This Handoff keeps its preferences in a real file, so that a write can be made to fail. Its
    // other services are the ones the fixture uses.
    SettingsPreferences stored(folder.filePath(QStringLiteral("preferences.ini")));
    Handoff saving{HandoffServices{stored, secrets, notifications, box(), configuration, clock}};
    // The ledger has to be stored before the folder starts refusing writes, or alerts could not be
    // on when the test begins.
    ASSERT_TRUE(saving.alertStore().setLedger(AlertLedger(signIn())));
    folder.refuse();
    // Folder permissions do not stop root, so the write would succeed there and the expected
    // failure could not be shown.
    if (!folder.refuses())
        GTEST_SKIP() << "root writes in a read-only folder";
    notifications.shown = {QStringLiteral("chat-a")};

    BackgroundAlertToggle toggle(saving.backgroundAlerts());
    toggle.want(false);
    ASSERT_TRUE(waitUntil([&] { return !toggle.busy(); }));
    EXPECT_TRUE(toggle.on());
    EXPECT_EQ(toggle.problem(), Preferences::notSaved());
    // The shown notification stays too: it may be cleared only once off has really been stored.
    EXPECT_EQ(notifications.shown, QStringList{QStringLiteral("chat-a")});
}

TEST_F(BackgroundAlertToggleTest, APersonTurnsAlertsOnFromTheNotificationSettings)
{
    routes.reset();
    ScreenRegistry screens;
    registerWindowScreens(screens);
    registerSettingsScreens(screens);
    registerSharingScreens(screens, handoff);
    ClientViewWidget window(*workspace, ClientViewWidget::Root{},
                            std::make_unique<FakeNetworkPath>(), screens);
    window.resize(1000, 700);
    window.show();

    window.findChild<QPushButton*>(QStringLiteral("open-tools"))->click();
    ASSERT_TRUE(window.sheetHost());
    auto* row =
        window.sheetHost()->findChild<QPushButton*>(QStringLiteral("settings-notifications"));
    ASSERT_TRUE(row) << "the Notifications row of the Tools sheet";
    row->click();
    QCheckBox* alerts = nullptr;
    // The box is looked up afresh on each pass, because the page may not be there right after the
    // click. The pointer is used only once the box is visible.
    ASSERT_TRUE(waitUntil([&] {
        alerts =
            window.sheetHost()
                ? window.sheetHost()->findChild<QCheckBox*>(QStringLiteral("background-alerts"))
                : nullptr;
        return alerts && alerts->isVisible();
    }));
    EXPECT_EQ(alerts->text(), QStringLiteral("Alerts in the background"));

    notifications.granted = false;
    alerts->click();
    // The box is disabled while a change runs, so being enabled again marks its end. After a
    // refusal it must stand unchecked in spite of the click.
    ASSERT_TRUE(waitUntil([&] { return alerts->isEnabled(); }));
    EXPECT_FALSE(alerts->isChecked());
    auto* problem =
        window.sheetHost()->findChild<QLabel*>(QStringLiteral("background-alerts-problem"));
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text(), BackgroundAlerts::refused());
    saveScreenshot(*window.sheetHost(), QStringLiteral("background-alerts-refused"));

    notifications.granted = true;
    alerts->click();
    ASSERT_TRUE(waitUntil([&] { return alerts->isEnabled() && alerts->isChecked(); }));
    EXPECT_TRUE(handoff.backgroundAlerts().enabled());
    // This is the label found after the refusal, so it has to outlive the successful change: it is
    // hidden, not deleted.
    EXPECT_FALSE(problem->isVisible());
    saveScreenshot(*window.sheetHost(), QStringLiteral("background-alerts-on"));
}

TEST_F(BackgroundAlertToggleTest, TheAccountSettingsShowTheSwitchBelowTheInAppAlerts)
{
    routes.reset();
    // A stored ledger for the current sign-in is enough to count as on, so the box must open
    // checked without a permission question.
    handoff.alertStore().setLedger(AlertLedger(signIn()));
    ScreenRegistry screens;
    registerWindowScreens(screens);
    registerSettingsScreens(screens);
    registerSharingScreens(screens, handoff);
    ClientViewWidget window(*workspace, ClientViewWidget::Root{},
                            std::make_unique<FakeNetworkPath>(), screens);
    window.show();

    auto* entry = window.findChild<QAction*>(QStringLiteral("account-settings"));
    ASSERT_TRUE(entry);
    entry->trigger();
    ASSERT_TRUE(window.sheetHost());
    auto* alerts = window.sheetHost()->findChild<QCheckBox*>(QStringLiteral("background-alerts"));
    ASSERT_TRUE(alerts);
    EXPECT_TRUE(alerts->isChecked());

    alerts->click();
    ASSERT_TRUE(waitUntil([&] { return alerts->isEnabled(); }));
    EXPECT_FALSE(alerts->isChecked());
    EXPECT_FALSE(handoff.backgroundAlerts().enabled());
}

} // namespace BackgroundAlertToggleTestLocal
