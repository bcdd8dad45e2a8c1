/*
 * Checks the rollouts page against a fake server, first as a bare model and then through its
 * widget. The model tests register canned replies for the two settings paths, run load,
 * chooseReach or saveVoda to the end, and compare the page's values with the requests that went
 * out. A write is followed by a fresh read of the same path, so the write is found second to last
 * in the log and the values shown afterwards depend on that reload. The widget test goes through
 * the same flow with real controls, where the work runs on the event loop and has to be waited
 * for.
 */
#include "app/admin/AdminRollouts.h"
#include "app/admin/AdminPage.h"
#include "app/admin/AdminRolloutsWidget.h"
#include "tests/app/admin/AdminWindow.h"
#include <QComboBox>
#include <QSpinBox>

namespace AdminRolloutsTestLocal {

const QString tavroPath = u"/api/admin/tavro"_s;
const QString vodaPath = u"/api/admin/voda"_s;

class AdminRolloutsTest : public AdminFixture
{
protected:
    // Sets the answer for later reads of vodaPath. A second call takes the place of the first,
    // which the save test relies on to change the server's state between a PATCH and the reload
    // after it.
    void answerVoda(const QJsonObject& settings, const QJsonObject& replies = {})
    {
        vudi.on("GET", vodaPath,
                FakeReply::json(200, settingsAnswer(settings, {{u"replies"_s, replies}})));
    }

    AdminRollouts page{api, request.account};
};

TEST_F(AdminRolloutsTest, NeitherSectionShowsBeforeItsSettingLoads)
{
    // One load reads both paths. The failure here must stay in tavro()'s activity and must not
    // stop the Voda section from loading.
    vudi.on("GET", tavroPath, FakeReply::error(500, u"Tavro is down."_s, {}));
    answerVoda({{u"repliesPerAccount"_s, 2}, {u"repliesServer"_s, 40}},
               {{u"running"_s, 3}, {u"waiting"_s, 1}});
    EXPECT_FALSE(page.showsTavro());
    EXPECT_FALSE(page.showsVoda());
    EXPECT_EQ(page.perAccount, 1);
    EXPECT_EQ(page.server, 1);
    awaitTask(page.load());
    EXPECT_FALSE(page.showsTavro());
    EXPECT_EQ(page.tavro().activity().problem(), u"Tavro is down."_s);
    EXPECT_TRUE(page.showsVoda());
    EXPECT_EQ(page.voda().activity().problem(), std::nullopt);
    EXPECT_EQ(page.perAccount, 2);
    EXPECT_EQ(page.server, 40);
    // The caps equal the 2 and 40 just loaded, so there is nothing to save.
    EXPECT_FALSE(page.saveEnabled());
    EXPECT_EQ(page.now(), u"3 running · 1 waiting"_s);
}

TEST_F(AdminRolloutsTest, ReachLevelAndPilotCount)
{
    // pilotCount follows the length of reachPilotUserIds: one id gives "1 people", with no
    // singular form, and a missing list gives "0 people".
    const struct
    {
        QJsonObject settings;
        QString reach;
        QString pilot;
    } cases[] = {
        {{{u"reach"_s, u"pilot"_s}, {u"reachPilotUserIds"_s, QJsonArray{personId}}},
         u"pilot"_s,
         u"1 people"_s},
        {{{u"reach"_s, u"everyone"_s}}, u"everyone"_s, u"0 people"_s},
    };
    // load asks for the Voda settings too, so that path needs an answer even though only Tavro is
    // examined.
    answerVoda({});
    for (const auto& entry : cases) {
        vudi.on("GET", tavroPath, FakeReply::json(200, settingsAnswer(entry.settings)));
        awaitTask(page.load());
        EXPECT_TRUE(page.showsTavro());
        EXPECT_EQ(page.reach(), entry.reach);
        EXPECT_EQ(page.pilotCount(), entry.pilot);
    }
    vudi.on("PATCH", tavroPath, FakeReply::json(200, QJsonObject{}));
    awaitTask(page.chooseReach(u"chats"_s));
    // The reload after the PATCH is the last request, so the PATCH sits at size - 2. The cases
    // name no revision of their own, and the request is expected to carry 1.
    EXPECT_EQ(vudi.requestsTo(tavroPath)[vudi.requestsTo(tavroPath).size() - 2].json(),
              (QJsonObject{{u"reach"_s, u"chats"_s}, {u"expectedRevision"_s, 1}}));
    EXPECT_EQ(page.tavro().activity().done(), u"Saved"_s);
}

TEST_F(AdminRolloutsTest, SavingSendsOnlyChangedCapsAndRefreshesTheOthers)
{
    vudi.on("GET", tavroPath, FakeReply::json(200, QJsonObject{}));
    const struct
    {
        const char* name;
        QJsonObject settings;
        int perAccount;
        // Compared as a whole, so a cap that should not be sent fails the test if it appears.
        QJsonObject body;
        // The server cap that the reload reports after the save.
        int server;
    } cases[] = {
        {"only the per-account cap changed",
         {{u"repliesPerAccount"_s, 2}, {u"repliesServer"_s, 40}, {u"revision"_s, 5}},
         3,
         {{u"expectedRevision"_s, 5}, {u"repliesPerAccount"_s, 3}},
         41},
        {"no server cap stored: the server value goes too",
         {{u"repliesPerAccount"_s, 2}},
         2,
         {{u"expectedRevision"_s, 1}, {u"repliesServer"_s, 1}},
         1},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        answerVoda(entry.settings);
        // Both cases share one page. The first leaves 41 in this field, and the second needs 1
        // there because its settings hold no server cap to overwrite it.
        page.server = 1;
        awaitTask(page.load());
        page.perAccount = entry.perAccount;
        // In the second case the per-account value is still the stored 2, so the missing server
        // cap alone has to turn saving on.
        EXPECT_TRUE(page.saveEnabled());
        // The reload brings a server cap changed elsewhere.
        QJsonObject reloaded = entry.settings;
        reloaded.insert(u"repliesServer"_s, entry.server);
        // The GET answer is swapped while the PATCH is being served, so the first load sees the
        // old settings and the reload the new ones. The handler stays registered after this pass
        // ends, so it keeps its own copy of reloaded.
        vudi.on("PATCH", vodaPath, [&, reloaded](const FakeRequest&) {
            answerVoda(reloaded);
            return FakeReply::json(200, QJsonObject{});
        });
        awaitTask(page.saveVoda());
        const QList<FakeRequest> sent = vudi.requestsTo(vodaPath);
        EXPECT_EQ(sent[sent.size() - 2].json(), entry.body);
        EXPECT_EQ(page.perAccount, entry.perAccount);
        // A cap that was sent keeps the saved value, 1. One that was left out follows the reload:
        // 40 was loaded, 41 comes back, and the field shows 41.
        EXPECT_EQ(page.server, entry.body.contains(u"repliesServer"_s) ? 1 : entry.server);
    }
}

class AdminRolloutsWidgetTest : public AdminWindow
{
protected:
    // Each section has its own activity, so the caller names the one to wait for. The result is
    // false if it stays busy, hence the ASSERT_TRUE around the calls.
    bool idle(AdminPage& page)
    {
        return waitUntil([&] { return !page.activity().busy(); });
    }
};

TEST_F(AdminRolloutsWidgetTest, RolloutsChooseAReachAndSaveTheCaps)
{
    // The revisions differ, 3 here and 8 for Voda, so the bodies checked below show that each
    // write carries the revision of its own section.
    vudi.on("GET", u"/api/admin/tavro"_s,
            FakeReply::json(
                200, QJsonObject{{u"settings"_s,
                                  QJsonObject{{u"reach"_s, u"pilot"_s},
                                              {u"reachPilotUserIds"_s, QJsonArray{personId, meId}},
                                              {u"revision"_s, 3}}}}));
    vudi.on(
        "GET", u"/api/admin/voda"_s,
        FakeReply::json(
            200, QJsonObject{{u"settings"_s, QJsonObject{{u"repliesPerAccount"_s, 2},
                                                         {u"repliesServer"_s, 40},
                                                         {u"revision"_s, 8}}},
                             {u"replies"_s, QJsonObject{{u"running"_s, 3}, {u"waiting"_s, 1}}}}));
    vudi.on("PATCH", u"/api/admin/tavro"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on("PATCH", u"/api/admin/voda"_s, FakeReply::json(200, QJsonObject{}));
    auto* page = openPage<AdminRolloutsWidget>(u"Rollouts"_s);
    ASSERT_TRUE(page);
    auto* reach = shown<QComboBox>(page, u"admin-tavro-reach"_s);
    ASSERT_TRUE(reach);
    ASSERT_TRUE(shown<QSpinBox>(page, u"admin-voda-per-account"_s));
    ASSERT_TRUE(idle(page->rollouts().voda()));
    EXPECT_EQ(reach->currentText(), u"Pilot"_s);
    saveScreenshot(*window->sheetHost(), u"admin-rollouts"_s);
    // No request while the page only loaded.
    EXPECT_TRUE(writes().isEmpty());

    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits the signal itself.
    reach->setCurrentIndex(2);
    Q_EMIT reach->activated(2);
    ASSERT_TRUE(waitUntil([&] { return writes().contains(u"PATCH /api/admin/tavro"_s); }));
    // Index 0 is the read made on opening, so index 1 is the PATCH. If it were missing, value()
    // would give a default request and the comparison would fail without reading past the end.
    EXPECT_EQ(vudi.requestsTo(u"/api/admin/tavro"_s).value(1).json(),
              (QJsonObject{{u"reach"_s, u"chats"_s}, {u"expectedRevision"_s, 3}}));
    ASSERT_TRUE(idle(page->rollouts().tavro()));
    // The fake server still reports the pilot level, so the reload puts the box back from the
    // level just picked.
    EXPECT_EQ(reach->currentText(), u"Pilot"_s);
    // Picking the level already shown sends nothing.
    Q_EMIT reach->activated(reach->currentIndex());
    // Lets queued work run, so that an unwanted second PATCH would be in the log before the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(writes().count(u"PATCH /api/admin/tavro"_s), 1);

    auto* save = page->findChild<QPushButton*>(u"admin-voda-save"_s);
    EXPECT_FALSE(save->isEnabled());
    // Unlike activated, the spin box's change signal also fires for a value set from code. Going
    // from the loaded 40 to 41 is what enables the button.
    page->findChild<QSpinBox*>(u"admin-voda-server"_s)->setValue(41);
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(waitUntil([&] { return writes().contains(u"PATCH /api/admin/voda"_s); }));
    EXPECT_EQ(vudi.requestsTo(u"/api/admin/voda"_s).value(1).json(),
              (QJsonObject{{u"expectedRevision"_s, 8}, {u"repliesServer"_s, 41}}));
}

} // namespace AdminRolloutsTestLocal
