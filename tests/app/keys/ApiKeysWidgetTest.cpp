/*
 * Clicks through the API keys page as real widgets, from creating or rotating a key to closing the
 * sheet that shows its secret. The fixture's server keeps its keys in an array: the creation
 * handler appends to it and the list handler reads it, so a new key appears on the page after the
 * next load. Answers arrive through the event loop, so tests poll with waitUntil() before they
 * touch a widget that depends on one. Several steps also save screenshots.
 */
#include "app/keys/ApiKeyFormWidget.h"
#include "app/keys/ApiKeySettingsWidget.h"
#include "app/keys/SecretViewWidget.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/SelectableText.h"
#include "app/kit/SheetHost.h"
#include "tests/app/keys/KeysFixture.h"
#include "tests/app/keys/KeysScreenshot.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace ApiKeysWidgetTestLocal {

// Forty mixed letters and digits follow the prefix, the same length as the secrets in the other
// key tests, so the form accepts it.
const QString secret = u"vqk_"_s + u"Z3d0Mc0I2j5J9r2V6f9S9m5H0c1X7q0D4e2U7p4S"_s;

class ApiKeysWidgetTest : public KeysFixture
{
protected:
    ApiKeysWidgetTest()
    {
        // A handler and not a fixed reply, because the keys and their count must be those at the
        // moment of the request.
        vudi.on("GET", u"/api/me/api-keys", [this](const FakeRequest&) {
            return FakeReply::json(
                200, QJsonObject{{u"enabled"_s, true},
                                 {u"baseUrl"_s, u"https://vudi.example/v1"_s},
                                 {u"today"_s, QJsonObject{{u"chargedTokens"_s, 1200}}},
                                 {u"effectiveDailyTokenCap"_s, 500000},
                                 {u"keyCount"_s, keys.size()},
                                 {u"maxKeysPerAccount"_s, 5},
                                 {u"models"_s, QJsonArray{}},
                                 {u"keys"_s, keys}});
        });
        // Takes the name from the request and cuts the prefix from the secret, so that the
        // returned key and secret agree; a mismatch could make the form withhold the secret.
        vudi.on("POST", u"/api/me/api-keys", [this](const FakeRequest& request) {
            const QJsonObject key{{u"id"_s, keyId},
                                  {u"name"_s, request.json().value(u"name"_s)},
                                  {u"prefix"_s, secret.left(8)},
                                  {u"revision"_s, 1},
                                  {u"today"_s, QJsonObject{{u"chargedTokens"_s, 0}}},
                                  {u"dailyTokenCap"_s, 100000}};
            keys.append(key);
            return FakeReply::json(200, QJsonObject{{u"key"_s, key}, {u"secret"_s, secret}});
        });
        page.resize(560, 620);
        page.show();
    }

    // Declared before the page, so it is built first and destroyed last.
    QJsonArray keys;
    ApiKeySettingsWidget page{context()};
};

TEST_F(ApiKeysWidgetTest, CreatesAKeyAndShowsItsSecretOnceUntilDone)
{
    // The first load has to be over before the button is pressed, since whether a key may be
    // created depends on the loaded limits.
    ASSERT_TRUE(waitUntil([&] { return page.settings().loaded() && !page.settings().busy(); }));
    page.findChild<QPushButton*>(u"api-key-create"_s)->click();
    auto* form = sheetContent<ApiKeyFormWidget>(page);
    ASSERT_TRUE(form);
    form->findChild<QLineEdit*>(u"api-key-name"_s)->insert(u"CI runner"_s);
    form->findChild<QLineEdit*>(u"api-key-cap"_s)->insert(u" 100000 "_s);
    saveScreenshot(*form->window(), u"api-key-form"_s);
    form->findChild<QPushButton*>(u"api-key-save"_s)->click();

    // Looked up anew on each poll, because the secret's widget need not exist or be visible until
    // the answer has come. The sending check makes sure that the creation has ended as well.
    SelectableText* shown = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shown = form->findChild<SelectableText*>(u"api-key-secret"_s);
        return shown && shown->isVisible() && !form->form().sending();
    }));
    EXPECT_EQ(shown->text(), secret);
    saveScreenshot(*form->window(), u"api-key-secret"_s);

    // Only Done leaves the secret.
    auto* host = qobject_cast<SheetHost*>(form->window());
    ASSERT_TRUE(host);
    // A dismissal other than Done must leave the sheet open, since closing it would lose a secret
    // that is not shown again.
    host->reject();
    EXPECT_TRUE(host->isVisible());
    form->findChild<QPushButton*>(u"api-key-copy"_s)->click();
    EXPECT_EQ(copied, QStringList{secret});
    form->findChild<QPushButton*>(u"api-key-done"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !sheetContent<ApiKeyFormWidget>(page); }));
    settle();

    // The array started empty, so a revoke button for this id proves that the page reloaded its
    // list after the creation.
    ASSERT_TRUE(waitUntil([&] { return page.findChild<QWidget*>(u"api-key-revoke-"_s + keyId); }));
    // The page may show the eight characters of the prefix, but no label may still hold the whole
    // secret.
    for (QLabel* label : page.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(secret));
    saveScreenshot(page, u"api-keys"_s);
}

// On a stack, as the Tools sheet shows the page, the way back is open again once the new key's
// secret has been seen and its sheet is done.
TEST_F(ApiKeysWidgetTest, AfterANewKeysSecretTheWayBackIsOpenAgain)
{
    // The plain widget goes first so that the keys page is second and has something to go back to;
    // the depth of 1 at the end is that widget alone.
    NavigationStack stack;
    stack.push(new QWidget, u"Tools"_s);
    auto* keysPage = new ApiKeySettingsWidget(context());
    stack.push(keysPage, u"API keys"_s);
    stack.resize(560, 620);
    stack.show();
    auto* back = stack.findChild<QPushButton*>(u"navigation-back"_s);
    ASSERT_TRUE(waitUntil(
        [&] { return keysPage->settings().loaded() && !keysPage->settings().busy(); }));
    keysPage->findChild<QPushButton*>(u"api-key-create"_s)->click();
    // The sheet is looked up from this page and not from the fixture's own, which also exists
    // during the test.
    auto* form = sheetContent<ApiKeyFormWidget>(*keysPage);
    ASSERT_TRUE(form);
    form->findChild<QLineEdit*>(u"api-key-name"_s)->insert(u"CI runner"_s);
    form->findChild<QPushButton*>(u"api-key-save"_s)->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* shown = form->findChild<SelectableText*>(u"api-key-secret"_s);
        return shown && shown->isVisible() && !form->form().sending();
    }));
    // Leaving now would take the page away with its secret still on show, so back stays closed
    // until Done.
    EXPECT_FALSE(back->isEnabled());

    form->findChild<QPushButton*>(u"api-key-done"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !sheetContent<ApiKeyFormWidget>(*keysPage); }));
    // The closed sheet goes as the application's loop would have it go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Polled and not read once, since the button need not be enabled the moment the deferred
    // deletions have run.
    ASSERT_TRUE(waitUntil([&] { return back->isEnabled(); }));
    back->click();
    EXPECT_EQ(stack.depth(), 1);
}

TEST_F(ApiKeysWidgetTest, RotatingAsksFirstAndShowsTheNewSecretInItsOwnSheet)
{
    keys = {QJsonObject{
        {u"id"_s, keyId}, {u"name"_s, u"CI"_s}, {u"prefix"_s, secret.left(8)}, {u"revision"_s, 2}}};
    // The reply is built here from the key as it is now; later changes to the array would not
    // reach it.
    vudi.on("POST", u"/api/me/api-keys/"_s + keyId + u"/rotate"_s,
            FakeReply::json(200, QJsonObject{{u"key"_s, keys.at(0)}, {u"secret"_s, secret}}));
    QPushButton* rotate = nullptr;
    // The button appears with the loaded list, but a click counts only when the page is enabled
    // and idle, so all three are awaited.
    ASSERT_TRUE(waitUntil([&] {
        rotate = page.findChild<QPushButton*>(u"api-key-rotate-"_s + keyId);
        return rotate && page.isEnabled() && !page.settings().busy();
    }));
    rotate->click();
    // The question is found right after click() returns, so it must open without blocking. A
    // nested exec() would hold the test at the click.
    auto* question = page.findChild<QMessageBox*>(u"api-key-confirm"_s);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), u"Rotate key"_s);
    question->findChild<QPushButton*>(u"api-key-confirmed"_s)->click();

    SecretViewWidget* view = nullptr;
    // The assignment inside the condition is meant: a null result keeps the wait going, and the
    // first sheet found is kept for the checks below.
    ASSERT_TRUE(waitUntil([&] { return (view = sheetContent<SecretViewWidget>(page)); }));
    EXPECT_EQ(view->findChild<SelectableText*>(u"api-key-secret"_s)->text(), secret);
    view->findChild<QPushButton*>(u"api-key-done"_s)->click();
    // The secret is dropped as soon as Done is pressed, before the sheet itself is waited for.
    EXPECT_EQ(page.settings().secret(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !sheetContent<SecretViewWidget>(page); }));
}

} // namespace ApiKeysWidgetTestLocal
