/*
 * Drives the Git key pages through real widgets in a client window, from the Tools sheet to a key
 * with an SSH connection, over a fake server that remembers what it is sent. The two POST handlers
 * write into `keys` and `connections`, and the GET handler serves `keys`, so a page that loads
 * again sees what was created before. The single test is one walk in a fixed order: each step
 * clicks something an earlier step brought up, so the first failed ASSERT ends it.
 */
#include "app/keys/GitKeySettingsWidget.h"
#include "app/keys/GitKeyViewWidget.h"
#include "app/keys/KeyScreens.h"
#include "app/keys/SshFormWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/ToolsViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/UsableChild.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/app/keys/KeysScreenshot.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/WaitUntil.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace GitKeysWidgetTestLocal {

const QString keyId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;

// The Git keys reached the way a person reaches them: Tools, then "Git keys".
class GitKeysWidgetTest : public WorkspaceFixture
{
protected:
    GitKeysWidgetTest()
    {
        // Both sets of screens are registered before the window is built from `screens`.
        registerWindowScreens(screens);
        registerKeyScreens(screens);
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(900, 700);
        window->show();
        // `keys` is read when the request arrives, not when the handler is set, so the list is
        // empty until a key is posted.
        vudi.on("GET", u"/api/git-keys", [this](const FakeRequest&) {
            return FakeReply::json(200, QJsonObject{{u"keys"_s, keys}});
        });
        vudi.on("POST", u"/api/git-keys", [this](const FakeRequest& request) {
            const QJsonObject key{
                {u"id"_s, keyId},
                {u"name"_s, request.json().value(u"name"_s)},
                {u"publicKey"_s, u"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIB7 agent"_s},
                {u"fingerprint"_s, u"SHA256:Qm9va3M"_s},
                {u"canManage"_s, true},
                {u"connections"_s, connections}};
            // The new key replaces the list instead of joining it, so the server holds one key at
            // most.
            keys = {key};
            return FakeReply::json(200, QJsonObject{{u"key"_s, key}});
        });
        vudi.on("POST", u"/api/git-keys/"_s + keyId + u"/connections"_s,
                [this](const FakeRequest& request) {
                    QJsonObject connection = request.json();
                    connection.insert(u"id"_s, u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s);
                    connections.append(connection);
                    // The array hands out a copy of the key, so the changed copy has to be put
                    // back. A key must have been posted first, or there is no element 0.
                    QJsonObject key = keys.at(0).toObject();
                    key.insert(u"connections"_s, connections);
                    keys = {key};
                    return FakeReply::json(200, QJsonObject{{u"connection"_s, connection}});
                });
    }

    // Left to the members' own order, `keys` and `connections` would be destroyed before the
    // window, while the handlers still read them.
    ~GitKeysWidgetTest() override { window.reset(); }

    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
    QJsonArray keys;
    QJsonArray connections;
};

TEST_F(GitKeysWidgetTest, CreatesAKeyOpensItAndAddsAnSshConnection)
{
    window->view().setSheet(Sheet(u"tools"_s));
    auto* tools = window->sheetHost()->findChild<ToolsViewWidget*>();
    ASSERT_TRUE(tools);
    tools->findChild<QPushButton*>(u"settings-git"_s)->click();
    auto* page =
        dynamic_cast<GitKeySettingsWidget*>(tools->current()->findChild<QWidget*>(u"git-keys"_s));
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return !page->settings().busy(); }));

    auto* name = page->findChild<QLineEdit*>(u"git-key-name"_s);
    auto* create = page->findChild<QPushButton*>(u"git-key-create"_s);
    // The name decides whether the button can be pressed: off while the field is empty, on once
    // "Deploy" is in it.
    EXPECT_FALSE(create->isEnabled());
    name->setFocus();
    name->insert(u"Deploy"_s);
    ASSERT_TRUE(create->isEnabled());
    create->click();
    // The row is named after the id that the POST handler gave, so finding it shows that the
    // server's key reached the list.
    auto* row = usableChild<QPushButton>(page, u"git-key-"_s + keyId);
    ASSERT_TRUE(row);
    EXPECT_EQ(page->settings().done(), u"Key created. Add its public key to your Git host."_s);
    EXPECT_EQ(name->text(), QString());
    saveScreenshot(*window->sheetHost(), u"git-keys"_s);

    row->click();
    auto* key = dynamic_cast<GitKeyViewWidget*>(page->current()->findChild<QWidget*>(u"git-key"_s));
    ASSERT_TRUE(key);
    ASSERT_TRUE(waitUntil([&] { return !key->view().busy(); }));
    usableChild<QPushButton>(key, u"ssh-add"_s)->click();
    auto* form = sheetContent<SshFormWidget>(*window);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->findChild<QLineEdit*>(u"ssh-port"_s)->text(), u"22"_s);
    form->findChild<QLineEdit*>(u"ssh-alias"_s)->insert(u"Prod"_s);
    form->findChild<QLineEdit*>(u"ssh-host"_s)->insert(u"example.org"_s);
    saveScreenshot(*form->window(), u"ssh-form"_s);
    form->findChild<QPushButton*>(u"ssh-save"_s)->click();
    // The form leaving the window is the sign that the save went through.
    ASSERT_TRUE(waitUntil([&] { return !sheetContent<SshFormWidget>(*window); }));
    // This id is added by the connections handler alone, so the button cannot come from what was
    // typed into the form.
    ASSERT_TRUE(usableChild<QPushButton>(key, u"ssh-9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s));
    saveScreenshot(*window->sheetHost(), u"git-key"_s);
}

} // namespace GitKeysWidgetTestLocal
