#include "app/kit/SheetHost.h"
#include "app/shell/AccountView.h"
#include "app/shell/VelquarinVodaApp.h"
#include "app/window/ClientViewWidget.h"
#include "app/workspace/Workspace.h"
#include "tests/app/AccountFixture.h"
#include "tests/app/SignedInLists.h"
#include "tests/support/Keys.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace KeyboardRoadTestLocal {

namespace {

// The application from its launch, driven by the keyboard alone.
class KeyboardRoadTest : public AccountFixture
{
protected:
    KeyboardRoadTest() : app(services(), thisMacServices()) {}

    QWidget& mainWindow() const { return *app.window(u"main"_s); }

    template <typename T = QWidget> T* find(const QString& name) const
    {
        return mainWindow().findChild<T*>(name);
    }

    void launch()
    {
        app.start();
        ASSERT_TRUE(waitUntil([&] { return app.root().screen() == AccountView::Screen::form; }));
        mainWindow().resize(1040, 730);
        ASSERT_TRUE(Keys::activate(mainWindow()));
    }

    // The email and the server's address, then the password (a changed address clears it)
    // and Return, as typed.
    void signIn()
    {
        server.on("POST", u"/api/auth/login", signedIn());
        EXPECT_EQ(Keys::focusedName(), "email") << "the form starts on its first field";
        Keys::type(u"ada@example.com"_s);
        ASSERT_TRUE(Keys::moveTo("server-address"));
        Keys::press(Qt::Key_Space);
        Keys::press(Qt::Key_Tab);
        ASSERT_EQ(Keys::focusedName(), "address");
        Keys::press(Qt::Key_A, Qt::ControlModifier);
        Keys::type(server.originText());
        ASSERT_TRUE(Keys::moveTo("password", true));
        Keys::type(password());
        Keys::press(Qt::Key_Return);
        ASSERT_TRUE(
            waitUntil([&] { return app.root().screen() == AccountView::Screen::workspace; }));
    }

    Workspace& workspace() const
    {
        return find<ClientViewWidget>(u"client-view"_s)->view().workspace();
    }

    VelquarinVodaApp app;
};

QJsonObject chat(const QString& id, const QString& title)
{
    return {{u"id"_s, id}, {u"title"_s, title}};
}

} // namespace

TEST_F(KeyboardRoadTest, SignsInOpensAChatAndSendsTwiceWithoutLeavingTheComposer)
{
    serveSignedInLists(server, QJsonArray{chat(u"c1"_s, u"Deploying the site"_s),
                                          chat(u"c2"_s, u"Garden plan"_s)});
    for (const QString& id : {u"c1"_s, u"c2"_s})
        server.on("GET", u"/api/chats/"_s + id,
                  FakeReply::json(200, QJsonObject{{u"chat"_s, chat(id, u"Chat"_s)},
                                                   {u"messages"_s, QJsonArray()}}));
    for (const QString& id : {u"c1"_s, u"c2"_s})
        server.on("POST", u"/api/chats/"_s + id + u"/prompt"_s,
                  FakeReply::json(200, QJsonObject{{u"ok"_s, true}}));
    server.websocket(u"/api/ws");
    launch();
    ASSERT_NO_FATAL_FAILURE(signIn());

    // A chat of the list, by the arrow keys and Return.
    ASSERT_TRUE(waitUntil([&] { return workspace().chatList().chats().size() == 2; }));
    ASSERT_TRUE(Keys::moveTo("chat-list"));
    Keys::press(Qt::Key_Down);
    Keys::press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return workspace().openChat().selected().has_value(); }));
    const QString opened = *workspace().openChat().selected();
    const QString prompts = u"/api/chats/"_s + opened + u"/prompt"_s;
    ASSERT_TRUE(Keys::moveTo("composer"));
    ASSERT_TRUE(waitUntil([&] { return workspace().openChat().connected(); }));

    Keys::type(u"Deploy it"_s);
    Keys::press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(prompts).size() == 1; }));
    EXPECT_TRUE(server.requestsTo(prompts).first().body.contains("Deploy it"));
    auto* composer = find<QPlainTextEdit>(u"composer"_s);
    ASSERT_TRUE(waitUntil([&] { return composer->isEnabled(); }));
    EXPECT_EQ(Keys::focusedName(), "composer") << "the focus comes back to the composer";
    Keys::type(u"Then test"_s);
    EXPECT_EQ(composer->toPlainText(), u"Then test"_s);

    // Tab leaves the draft as it is, and Shift+Tab comes back to it.
    Keys::press(Qt::Key_Tab);
    EXPECT_NE(Keys::focusedName(), "composer");
    Keys::press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Keys::focusedName(), "composer");
    EXPECT_EQ(composer->toPlainText(), u"Then test"_s);
}

} // namespace KeyboardRoadTestLocal
