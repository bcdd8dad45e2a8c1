/*
 * Checks the admin page for the API key policy, first through its model and then through the real
 * widget. A load takes the key limit and the revision from the server, and a save sends the change
 * with that revision as the expected one, then loads again. The model tests read the sent bodies
 * from the fake server's log, and the widget test goes through the stepper and the save button.
 */
#include "app/admin/AdminApi.h"
#include "app/admin/AdminApiWidget.h"
#include "app/admin/AdminPage.h"
#include "tests/app/admin/AdminWindow.h"
#include <QCheckBox>
#include <QSpinBox>

namespace AdminApiTestLocal {

const QString apiPath = u"/api/admin/api-keys"_s;

class AdminApiTest : public AdminFixture
{
protected:
    AdminApi page{api, request.account};
};

TEST_F(AdminApiTest, TheStepperFollowsTheLoadedPolicyAndSavesAgainstItsRevision)
{
    // Before any load the limit is 5 and can be saved. After loading, saving is enabled only while
    // the stepper differs from the loaded value, as with 4 against 3.
    EXPECT_EQ(page.maxKeys, 5);
    EXPECT_TRUE(page.saveEnabled());
    vudi.on("GET", apiPath,
            FakeReply::json(
                200, settingsAnswer(
                         {{u"enabled"_s, true}, {u"maxKeysPerAccount"_s, 3}, {u"revision"_s, 9}})));
    awaitTask(page.load());
    EXPECT_EQ(page.maxKeys, 3);
    EXPECT_TRUE(page.enabled());
    EXPECT_FALSE(page.saveEnabled());
    page.maxKeys = 4;
    EXPECT_TRUE(page.saveEnabled());
    // The PATCH handler swaps the GET answer, so the reload that follows the save sees limit 4 and
    // revision 10. Without it the page would return to 3 and the next write would carry revision
    // 9.
    vudi.on("PATCH", apiPath, [&](const FakeRequest&) {
        vudi.on("GET", apiPath,
                FakeReply::json(200, settingsAnswer({{u"enabled"_s, true},
                                                     {u"maxKeysPerAccount"_s, 4},
                                                     {u"revision"_s, 10}})));
        return FakeReply::json(200, QJsonObject{});
    });
    awaitTask(page.save());
    QList<FakeRequest> sent = vudi.requestsTo(apiPath);
    // The last request is the reload after the save, so the PATCH is the one before it.
    EXPECT_EQ(sent[sent.size() - 2].json(),
              (QJsonObject{{u"expectedRevision"_s, 9}, {u"maxKeysPerAccount"_s, 4}}));
    EXPECT_FALSE(page.saveEnabled());

    page.maxKeys = 7;
    // Sends only the switch. The pending 7 is neither saved with it nor overwritten by the reload,
    // which still answers 4.
    awaitTask(page.setEnabled(false));
    sent = vudi.requestsTo(apiPath);
    EXPECT_EQ(sent[sent.size() - 2].json(),
              (QJsonObject{{u"expectedRevision"_s, 10}, {u"enabled"_s, false}}));
    // A switch keeps the unsaved stepper value.
    EXPECT_EQ(page.maxKeys, 7);
}

// With no revision loaded, the save falls back to 1. The PATCH succeeds and the reload after it
// fails, so "Saved" and the problem "Down." stand side by side.
TEST_F(AdminApiTest, AFailedFirstLoadKeepsFiveAndSendsRevisionOne)
{
    vudi.on("GET", apiPath, FakeReply::error(500, u"Down."_s, {}));
    vudi.on("PATCH", apiPath, FakeReply::json(200, QJsonObject{}));
    awaitTask(page.load());
    EXPECT_EQ(page.maxKeys, 5);
    awaitTask(page.save());
    QList<FakeRequest> sent = vudi.requestsTo(apiPath);
    EXPECT_EQ(sent[sent.size() - 2].json(),
              (QJsonObject{{u"expectedRevision"_s, 1}, {u"maxKeysPerAccount"_s, 5}}));
    EXPECT_EQ(page.page().activity().done(), u"Saved"_s);
    EXPECT_EQ(page.page().activity().problem(), u"Down."_s);
}

class AdminApiWidgetTest : public AdminWindow
{
protected:
    bool idle(AdminPage& page)
    {
        return waitUntil([&] { return !page.activity().busy(); });
    }
};

TEST_F(AdminApiWidgetTest, ApiPolicySavesTheKeysPerAccount)
{
    vudi.on(
        "GET", u"/api/admin/api-keys"_s,
        FakeReply::json(200, QJsonObject{{u"settings"_s, QJsonObject{{u"enabled"_s, true},
                                                                     {u"maxKeysPerAccount"_s, 3},
                                                                     {u"revision"_s, 2}}}}));
    vudi.on("PATCH", u"/api/admin/api-keys"_s, FakeReply::json(200, QJsonObject{}));
    auto* page = openPage<AdminApiWidget>(u"API"_s);
    ASSERT_TRUE(page);
    auto* stepper = page->findChild<QSpinBox*>(u"admin-api-max-keys"_s);
    // Editing has to wait for the load, since an answer arriving later could overwrite the 4 set
    // below and the revision would not be known yet.
    ASSERT_TRUE(waitUntil([&] { return stepper->value() == 3; }));
    EXPECT_TRUE(page->findChild<QCheckBox*>(u"admin-api-enabled"_s)->isChecked());
    saveScreenshot(*window->sheetHost(), u"admin-api"_s);
    stepper->setValue(4);
    page->findChild<QPushButton*>(u"admin-api-save"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return writes().contains(u"PATCH /api/admin/api-keys"_s); }));
    // Index 0 is the initial GET and index 1 the PATCH. value() returns a default request if the
    // list is too short, so the comparison fails instead of reading out of range.
    EXPECT_EQ(vudi.requestsTo(u"/api/admin/api-keys"_s).value(1).json(),
              (QJsonObject{{u"expectedRevision"_s, 2}, {u"maxKeysPerAccount"_s, 4}}));
}

} // namespace AdminApiTestLocal
