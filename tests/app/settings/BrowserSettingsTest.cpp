/*
 * Checks the two browser switches, which save to the account with a PATCH and take their state
 * from the account record. The fixture answers saves with success; one test puts a refusal in its
 * place and then brings success back. A click or set() sends just the changed key, and a refused
 * save leaves the old value showing.
 */
#include "app/settings/BrowserSettings.h"
#include "app/settings/BrowserSettingsWidget.h"
#include "tests/app/settings/SettingsFixture.h"
#include "tests/support/AwaitTask.h"

#include <QCheckBox>

namespace BrowserSettingsTestLocal {

class BrowserSettingsTest : public SettingsFixture
{
protected:
    BrowserSettingsTest() { answerSaves(); }

    QList<QJsonObject> saves() const { return bodies(u"/api/auth/me", "PATCH"); }
};

TEST_F(BrowserSettingsTest, EachSwitchSendsOnlyItsKeyAndShowsTheAccount)
{
    BrowserSettingsWidget page(context());
    page.resize(520, 300);
    auto* chats = page.findChild<QCheckBox*>(u"browser-chromePersistenceDefault"_s);
    auto* projects = page.findChild<QCheckBox*>(u"browser-projectChromePersistenceDefault"_s);
    ASSERT_TRUE(chats && projects);
    EXPECT_FALSE(chats->isChecked());
    EXPECT_FALSE(projects->isChecked());
    chats->click();
    ASSERT_TRUE(waitUntil([&] { return page.settings().done() == u"Saved"_s; }));
    EXPECT_EQ(saves(), (QList<QJsonObject>{{{u"chromePersistenceDefault"_s, true}}}));
    EXPECT_TRUE(chats->isChecked());
    EXPECT_FALSE(projects->isChecked());
    saveScreenshot(page, u"settings-browsers"_s);

    // A new account record shows at once.
    setAccount({{u"projectChromePersistenceDefault"_s, true}});
    // The new record lacks the chat key, so that switch goes off although it was just saved as
    // true: a record replaces the old one whole.
    EXPECT_FALSE(chats->isChecked());
    EXPECT_TRUE(projects->isChecked());
}

TEST_F(BrowserSettingsTest, AFailedSaveKeepsTheOldValueUntilTheNextSaveClearsIt)
{
    BrowserSettings page(context());
    vudi.on("PATCH", u"/api/auth/me",
            FakeReply::json(403, QJsonObject{{u"message"_s, u"Not allowed."_s}}));
    awaitTask(page.set(u"chromePersistenceDefault"_s, true));
    EXPECT_EQ(page.problem(), u"Not allowed."_s);
    EXPECT_FALSE(page.value(u"chromePersistenceDefault"_s));
    // The refusal stays on this page; the workspace alerts get no error.
    EXPECT_FALSE(workspace->alerts().error());
    answerSaves();
    awaitTask(page.set(u"chromePersistenceDefault"_s, true));
    EXPECT_FALSE(page.problem());
    EXPECT_EQ(page.done(), u"Saved"_s);
    EXPECT_TRUE(page.value(u"chromePersistenceDefault"_s));
}

} // namespace BrowserSettingsTestLocal
