/*
 * Drives the whole application with key presses against a fake server: sign in, open a chat and
 * send, open and leave a tools page, and walk a long file list. Each test first registers the
 * server's replies, then launches, then signs in, since later steps need the workspace screen.
 * What the application does in answer to a key may come later, so the tests wait for a visible
 * state before the next key. Focus is checked by object name, which ties these tests to the names
 * the widgets carry.
 */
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
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace KeyboardRoadTestLocal {

namespace {

// The application from its launch, driven by the keyboard alone.
class KeyboardRoadTest : public AccountFixture
{
protected:
    // The services come from the base fixture, which is built before this member and destroyed
    // after it.
    KeyboardRoadTest() : app(services(), thisMacServices()) {}

    QWidget& mainWindow() const { return *app.window(u"main"_s); }

    template <typename T = QWidget> T* find(const QString& name) const
    {
        // Gives null when the main window has no such child, so callers that dereference the
        // result must know that the widget is there.
        return mainWindow().findChild<T*>(name);
    }

    void launch()
    {
        app.start();
        // The form has to be on screen before the window is activated, as signIn() expects the
        // focus on its first field.
        ASSERT_TRUE(waitUntil([&] { return app.root().screen() == AccountView::Screen::form; }));
        mainWindow().resize(1040, 730);
        ASSERT_TRUE(Keys::activate(mainWindow()));
    }

    // The email and the server's address, then the password (a changed address clears it)
    // and Return, as typed.
    void signIn()
    {
        // Registered before any typing, so the reply is ready when Return sends the form.
        server.on("POST", u"/api/auth/login", signedIn());
        EXPECT_EQ(Keys::focusedName(), "email") << "the form starts on its first field";
        Keys::type(u"ada@example.com"_s);
        ASSERT_TRUE(Keys::moveTo("server-address"));
        // Space opens the server part of the form, and the next Tab lands in its address field.
        Keys::press(Qt::Key_Space);
        Keys::press(Qt::Key_Tab);
        ASSERT_EQ(Keys::focusedName(), "address");
        // Selects the text already in the field, so that typing replaces it instead of adding to
        // it.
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
        // Valid once signIn() has reached the workspace screen; before that there may be no client
        // view, and the result is dereferenced unchecked.
        return find<ClientViewWidget>(u"client-view"_s)->view().workspace();
    }

    VelquarinVodaApp app;
};

// The same small object serves as a row of the chat list and as the "chat" part of a single chat's
// reply.
QJsonObject chat(const QString& id, const QString& title)
{
    return {{u"id"_s, id}, {u"title"_s, title}};
}

} // namespace

TEST_F(KeyboardRoadTest, SignsInOpensAChatAndSendsTwiceWithoutLeavingTheComposer)
{
    serveSignedInLists(server, QJsonArray{chat(u"c1"_s, u"Deploying the site"_s),
                                          chat(u"c2"_s, u"Garden plan"_s)});
    // Both chats get a reply here and for their prompts, because the test does not assume which
    // row the Down key lands on.
    for (const QString& id : {u"c1"_s, u"c2"_s})
        server.on("GET", u"/api/chats/"_s + id,
                  FakeReply::json(200, QJsonObject{{u"chat"_s, chat(id, u"Chat"_s)},
                                                   {u"messages"_s, QJsonArray()}}));
    for (const QString& id : {u"c1"_s, u"c2"_s})
        server.on("POST", u"/api/chats/"_s + id + u"/prompt"_s,
                  FakeReply::json(200, QJsonObject{{u"ok"_s, true}}));
    // The wait for connected() further down needs this socket to be answered.
    server.websocket(u"/api/ws");
    launch();
    ASSERT_NO_FATAL_FAILURE(signIn());

    // A chat of the list, by the arrow keys and Return.
    ASSERT_TRUE(waitUntil([&] { return workspace().chatList().chats().size() == 2; }));
    ASSERT_TRUE(Keys::moveTo("chat-list"));
    Keys::press(Qt::Key_Down);
    Keys::press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return workspace().openChat().selected().has_value(); }));
    // The path is built from the chat that really opened, so the request count below looks at the
    // right one.
    const QString opened = *workspace().openChat().selected();
    const QString prompts = u"/api/chats/"_s + opened + u"/prompt"_s;
    ASSERT_TRUE(Keys::moveTo("composer"));
    ASSERT_TRUE(waitUntil([&] { return workspace().openChat().connected(); }));

    Keys::type(u"Deploy it"_s);
    Keys::press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(prompts).size() == 1; }));
    EXPECT_TRUE(server.requestsTo(prompts).first().body.contains("Deploy it"));
    auto* composer = find<QPlainTextEdit>(u"composer"_s);
    // A disabled widget cannot hold the keyboard focus, so the focus is checked once the composer
    // is enabled again.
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

TEST_F(KeyboardRoadTest, OpensAToolsPageAndComesBackWithEscape)
{
    serveSignedInLists(server);
    launch();
    ASSERT_NO_FATAL_FAILURE(signIn());
    QWidget& main = mainWindow();

    ASSERT_TRUE(Keys::moveTo("open-tools"));
    Keys::press(Qt::Key_Space);
    // The cast gives null both for no active window and for a window of another class, so the wait
    // goes on until a sheet is active.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<SheetHost*>(QApplication::activeWindow()); }));
    QWidget* tools = QApplication::activeWindow();
    ASSERT_TRUE(Keys::moveTo("tools-schedules"));
    Keys::press(Qt::Key_Space);
    // A page that was never built and one that is merely hidden both count as not shown, so the
    // same check serves for opening and for going back.
    const auto pageShown = [&] {
        auto* page = tools->findChild<QWidget*>(u"automations-sheet"_s);
        return page && page->isVisible();
    };
    ASSERT_TRUE(waitUntil(pageShown));

    // Escape goes back one page, then closes the sheet, and the focus is where each was opened.
    Keys::press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !pageShown(); }));
    // The first Escape must leave the sheet itself open: the same window is active, with the focus
    // on the button that led to the page.
    EXPECT_EQ(QApplication::activeWindow(), tools);
    EXPECT_EQ(Keys::focusedName(), "tools-schedules");
    Keys::press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !tools->isVisible(); }));
    // The window below gets the keyboard back from the desktop, which this platform has not.
    ASSERT_TRUE(Keys::activate(main));
    EXPECT_EQ(Keys::focusedName(), "open-tools");
}

TEST_F(KeyboardRoadTest, WalksALibraryOf150FilesWithTabAndShiftTab)
{
    serveSignedInLists(server);
    QJsonArray files;
    QStringList order;
    for (int index = 0; index < 150; ++index) {
        // The index is padded to twelve digits: 7 gives an id ending in 000000000007, and the name
        // below becomes file-007.md.
        const QString id = u"00000000-0000-4000-8000-%1"_s.arg(index, 12, 10, QLatin1Char('0'));
        files.append(QJsonObject{{u"id"_s, id},
                                 {u"kind"_s, u"file"_s},
                                 {u"name"_s, u"file-%1.md"_s.arg(index, 3, 10, QLatin1Char('0'))},
                                 {u"version"_s, 1},
                                 {u"size"_s, 5}});
        // Two Tab stops a file, export and then actions, so 150 files give 300 names in the order
        // Tab should visit them.
        order << u"export-"_s + id << u"actions-"_s + id;
    }
    server.on("GET", u"/api/library", FakeReply::json(200, QJsonObject{{u"entries"_s, files}}));
    launch();
    ASSERT_NO_FATAL_FAILURE(signIn());

    ASSERT_TRUE(Keys::moveTo("open-files"));
    Keys::press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<SheetHost*>(QApplication::activeWindow()); }));
    // The sheet can be active before the library's reply has filled it, so the first row is waited
    // for separately.
    ASSERT_TRUE(waitUntil([&] {
        return QApplication::activeWindow()->findChild<QWidget*>(order.first()) != nullptr;
    }));
    ASSERT_TRUE(Keys::moveTo(order.first().toStdString()));
    // Records the starting focus before pressing anything, so 300 names take 299 presses. One
    // press more would leave the list.
    const auto walk = [](Qt::Key key, int presses) {
        QStringList seen{QString::fromStdString(Keys::focusedName())};
        for (int press = 1; press < presses; ++press) {
            Keys::press(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            seen.append(QString::fromStdString(Keys::focusedName()));
        }
        return seen;
    };
    EXPECT_EQ(walk(Qt::Key_Tab, int(order.size())), order);
    QStringList back = order;
    std::reverse(back.begin(), back.end());
    // Starts where the walk above ended, on the last file's actions button, so nothing may move
    // the focus between the two.
    EXPECT_EQ(walk(Qt::Key_Backtab, int(back.size())), back);
}

} // namespace KeyboardRoadTestLocal
