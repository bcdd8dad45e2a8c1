/*
 * Follows the handoff through real widgets, from a drop, an opened file or a tapped notification
 * to what the user sees: a question, an error alert, a selected chat or the inbox sheet. The
 * routes of the base fixture are dropped, and the sharing screens registered here do their work as
 * part of the window. Tests register the answers they need before the window opens, since an open
 * window starts to read. Much of the work runs on the event loop, so results are awaited with
 * waitUntil and not read straight after an action.
 */
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/share/ApplicationFront.h"
#include "app/share/BackgroundAlerts.h"
#include "app/sharing/HandoffRoutesWidget.h"
#include "app/sharing/SharingScreens.h"
#include "app/shell/AccountView.h"
#include "app/shell/SingleInstance.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "app/workspace/OpenChat.h"
#include "tests/app/PressInWindow.h"
#include "tests/app/SignedInLists.h"
#include "tests/app/TranscriptRows.h"
#include "tests/app/share/RoutesFixture.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/Screenshot.h"

#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace HandoffWidgetTestLocal {

class HandoffWidgetTest : public RoutesFixture
{
protected:
    HandoffWidgetTest()
    {
        // The window brings its own routes through the registered screens. Those of the fixture
        // would be a second taker of the same drops and taps.
        routes.reset();
        registerWindowScreens(screens);
        // The lambda reads the member at each call, so a test can move the focus after the screens
        // are registered.
        registerSharingScreens(screens, handoff, ApplicationFront([this] { return focused; }));
    }

    // Takes the window down while the screens and the base fixture's workspace, which it was built
    // on, are still there.
    ~HandoffWidgetTest() override { window.reset(); }

    void openWindow()
    {
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(1000, 700);
        window->show();
        // The phase is set by hand, so these tests do not depend on the desktop giving the window
        // the focus.
        window->view().setPhase(ClientView::Phase::active);
    }

    // Looks the box up by name at each call and gives null while there is no window or no
    // question, so it can be polled and does not hold on to a box that has been deleted.
    QMessageBox* question() const
    {
        return window ? window->findChild<QMessageBox*>(QStringLiteral("shared-item-question"))
                      : nullptr;
    }

    // A window drawn like the main window: its phase follows whether it is shown and active.
    void openFollowingWindow()
    {
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{}, screens);
        window->resize(1000, 700);
        window->show();
    }

    // The lists of a signed-in window and the reads of the background alert check.
    void serveLists(const QJsonArray& chats = {})
    {
        serveSignedInLists(vudi, chats);
        vudi.on("GET", u"/api/agents",
                FakeReply::json(200, QJsonObject{{QStringLiteral("agents"), QJsonArray()}}));
        vudi.on("GET", u"/api/attention",
                FakeReply::json(200, QJsonObject{{QStringLiteral("items"), QJsonArray()}}));
    }

    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
    // The window holding the desktop's focus, as the background alert check is told.
    const QWidget* focused = nullptr;
};

// The time is the same for all chats made here, so they differ by id, status and unread mark
// alone.
QJsonObject listedChat(const QString& id, const QString& status, bool unread = false)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), QStringLiteral("Chat ") + id},
            {QStringLiteral("status"), status},
            {QStringLiteral("unread"), unread},
            {QStringLiteral("lastMessageAt"), QStringLiteral("2026-05-01T10:00:00Z")}};
}

// The entry id is built from the timestamp, 1 giving "e1", so two entries of one history need
// different timestamps.
QJsonObject historyEntry(const QString& role, const QString& text, qint64 timestamp)
{
    return {{QStringLiteral("entryId"), QStringLiteral("e%1").arg(timestamp)},
            {QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), role},
                                                    {QStringLiteral("content"), text},
                                                    {QStringLiteral("timestamp"), timestamp}}}};
}

// A drop without an owner is not placed by itself: the user has to agree that it belongs to this
// account. It is put in the box before the window opens, as a file opened before the sign-in would
// be.
TEST_F(HandoffWidgetTest, AFileOpenedBeforeSignInIsAddedToANewChatFromTheQuestion)
{
    serveNewChat(QStringLiteral("new-1"));
    drop(std::nullopt, QStringLiteral("Ideas for the trip"));
    openWindow();

    ASSERT_TRUE(waitUntil([&] { return question() && question()->isVisible(); }));
    EXPECT_EQ(question()->informativeText(),
              QStringLiteral("\u201CIdeas for the trip\u201D arrived before this sign-in. Add it "
                             "to a new chat for ada@example.com?"));
    // The shared text comes from elsewhere, so markup in it must appear as typed and not be
    // rendered.
    EXPECT_EQ(question()->textFormat(), Qt::PlainText);
    saveScreenshot(*question(), QStringLiteral("shared-item-question"));

    // The safe answer, which keeps the item, stands first and is the one Return takes.
    auto* add = question()->findChild<QPushButton*>(QStringLiteral("shared-item-add"));
    auto* discard = question()->findChild<QPushButton*>(QStringLiteral("shared-item-discard"));
    auto* later = question()->findChild<QPushButton*>(QStringLiteral("shared-item-later"));
    ASSERT_TRUE(add && discard && later);
    EXPECT_LT(add->x(), discard->x());
    EXPECT_LT(discard->x(), later->x());
    EXPECT_EQ(question()->defaultButton(), add);
    // Escape puts the decision off and does not discard, so closing the question cannot lose the
    // item.
    EXPECT_EQ(question()->escapeButton(), later);
    // Goes through the key and not through a click on the button, so it also proves which button
    // Return takes.
    pressInWindow(*question(), Qt::Key_Return);

    ASSERT_TRUE(
        waitUntil([&] { return workspace->openChat().selected() == QStringLiteral("new-1"); }));
    // After the answer the box may be deleted or merely hidden, and either will do.
    EXPECT_TRUE(!question() || !question()->isVisible());
    EXPECT_EQ(draftText(QStringLiteral("new-1")), QStringLiteral("Ideas for the trip"));
    EXPECT_TRUE(pendingIds().isEmpty());
    saveScreenshot(*window, QStringLiteral("shared-item-placed"));
}

TEST_F(HandoffWidgetTest, AFileThatIsNotThereIsToldOnTheErrorAlert)
{
    serveLists();
    openWindow();
    // The owner must be settled first. Without one, the alert would show the general sentence
    // about files opened before signing in and not the one naming the file.
    ASSERT_TRUE(waitUntil([&] { return handoff.owner().has_value(); }));
    handoff.open(QUrl::fromLocalFile(QStringLiteral("/nonexistent/report.pdf")));
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        alert = window->findChild<QMessageBox*>(QStringLiteral("error-alert"));
        return alert && alert->isVisible();
    }));
    EXPECT_EQ(alert->text(), QStringLiteral("There is no file \u201Creport.pdf\u201D to open."));
}

// The new-chat button puts up a sheet, which parks the destination. The tapped chat is not in the
// list at first, so it is fetched and registered, and that part does not wait for the sheet.
TEST_F(HandoffWidgetTest, ANotificationTappedUnderASheetOpensItsChatWhenTheSheetCloses)
{
    serveChat(QStringLiteral("c-1"), {{QStringLiteral("title"), QStringLiteral("Trip plan")}});
    openWindow();
    auto* newChat = window->findChild<QToolButton*>(QStringLiteral("new-chat"));
    ASSERT_TRUE(newChat);
    newChat->click();
    ASSERT_TRUE(window->sheetHost());

    // The owner is given as the key of the current sign-in.
    notifications.tap({{QStringLiteral("owner"), signIn().key()},
                       {QStringLiteral("chat"), QStringLiteral("c-1")}});
    // The chat is looked up and listed, but waits for the sheet.
    ASSERT_TRUE(
        waitUntil([&] { return workspace->chatList().find(QStringLiteral("c-1")).has_value(); }));
    EXPECT_FALSE(workspace->openChat().selected());

    // Closing the sheet is what lets the parked destination be followed.
    window->sheetHost()->reject();
    ASSERT_TRUE(
        waitUntil([&] { return workspace->openChat().selected() == QStringLiteral("c-1"); }));
}

// "not a chat id" contains spaces and so fails the test for valid ids. It then ends in the inbox
// just like a tap that names no chat.
TEST_F(HandoffWidgetTest, ATapWithoutAChatOpensTheInboxSheet)
{
    openWindow();
    for (const QString& target : {QStringLiteral("inbox"), QStringLiteral("not a chat id")}) {
        SCOPED_TRACE(target.toStdString());
        const QVariantMap info = target == QLatin1String("inbox")
                                     ? QVariantMap{{QStringLiteral("owner"), signIn().key()}}
                                     : QVariantMap{{QStringLiteral("owner"), signIn().key()},
                                                   {QStringLiteral("chat"), target}};
        notifications.tap(info);
        ASSERT_TRUE(waitUntil([&] { return window->view().sheet().has_value(); }));
        EXPECT_EQ(window->view().sheet()->kind(), QStringLiteral("inbox"));
        window->view().setSheet(std::nullopt);
        // The old sheet must be gone before the next round. Otherwise that round could find this
        // one still open, or have its destination parked beneath it.
        ASSERT_TRUE(waitUntil([&] { return !window->sheetHost(); }));
    }
}

// The second instance passes its file to the first, whose signal hands it to the account view.
// From there it goes through the handoff into the box, and the open window places it in a new
// chat.
TEST_F(HandoffWidgetTest, AFileFromASecondLaunchBecomesADraftOfTheSignedInAccount)
{
    serveNewChat(QStringLiteral("new-1"), QStringLiteral("agent"));
    openWindow();
    // Shares the handoff with the window, which is how a file opened here reaches the window's
    // workspace.
    AccountView root(AccountServices{handoff, preferences, secrets, clock, configuration});
    QTemporaryDir folder;
    SingleInstance running(folder.path(), folder.path());
    // The first to claim the folder becomes the running instance, so this claim has to come before
    // that of the relaunch.
    ASSERT_EQ(awaitTask(running.claim({})), SingleInstance::Role::running);
    QObject::connect(&running, &SingleInstance::received, &root, [&root](const QList<QUrl>& urls) {
        for (const QUrl& url : urls)
            root.open(url);
    });

    SingleInstance relaunch(folder.path(), folder.path());
    const QUrl notes = QUrl::fromLocalFile(file(QStringLiteral("notes.txt")));
    ASSERT_EQ(awaitTask(relaunch.claim({notes})), SingleInstance::Role::handedOver);

    // The longer limit leaves room for the copy, the post and the load of the file, which follow
    // one another.
    ASSERT_TRUE(waitUntil(
        [&] { return workspace->openChat().selected() == QStringLiteral("new-1"); }, 10'000));
    EXPECT_EQ(draftFiles(QStringLiteral("new-1")), QStringList{QStringLiteral("notes.txt")});
    EXPECT_EQ(posts().first().json().value(QStringLiteral("mode")).toString(),
              QStringLiteral("agent"));
    EXPECT_TRUE(pendingIds().isEmpty());
}

// Each round arranges the window, lists one new unread chat, lets a check run and looks for a
// notification about that chat. In the first two rows the window still counts as focused, so the
// focus alone must not hold the notification back.
TEST_F(HandoffWidgetTest, TheBackgroundCheckPostsUnlessTheWindowIsOnScreenWithTheFocus)
{
    QJsonArray chats{listedChat(QStringLiteral("c-0"), QStringLiteral("running"))};
    serveLists(chats);
    // Switched on while only c-0 is listed, so the chats added later are news to the check.
    ASSERT_FALSE(awaitTask(handoff.backgroundAlerts().enable()));
    openWindow();

    // Qt keeps naming a hidden or minimised window as focused, and says the application is
    // active all the while.
    const struct
    {
        const char* window;
        std::function<void(QWidget&)> arrange;
        bool focus;
        bool posts;
    } cases[] = {
        {"closed", [](QWidget& shown) { shown.hide(); }, true, true},
        {"minimised", [](QWidget& shown) { shown.showMinimized(); }, true, true},
        {"behind another program", [](QWidget& shown) { shown.showNormal(); }, false, true},
        {"in front", [](QWidget& shown) { shown.showNormal(); }, true, false},
    };
    int round = 0;
    for (const auto& check : cases) {
        check.arrange(*window);
        focused = check.focus ? window.get() : nullptr;
        // A new id in each round, c-1 to c-4, because a chat the check already knows would not
        // show whether it posts.
        const QString news = QStringLiteral("c-%1").arg(++round);
        chats.append(listedChat(news, QStringLiteral("idle"), true));
        serveLists(chats);
        // Counted before the clock moves, so that a higher number proves a check has read the
        // list, also in the row where nothing may be posted.
        const qsizetype reads = vudi.requestsTo(u"/api/chats").size();
        // One pending delay means the check is waiting for its next turn. Advancing the clock
        // earlier would find no delay to end.
        ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().size() == 1; }));

        clock.advance(std::chrono::seconds(60));
        // A new read together with a new pending delay shows that the round is over, so a missing
        // notification is not just a late one.
        ASSERT_TRUE(waitUntil([&] {
            return vudi.requestsTo(u"/api/chats").size() > reads &&
                   clock.pendingDelays().size() == 1;
        })) << check.window;
        // Earlier rounds leave their notifications in the list, so only the id of this round's
        // chat counts.
        const bool posted = std::any_of(
            notifications.added.cbegin(), notifications.added.cend(),
            [&](const auto& added) { return added.id == QStringLiteral("chat-") + news; });
        EXPECT_EQ(posted, check.posts) << check.window;
    }
}

// The window is closed before the tap, and the tap must show it again, make it active, select the
// chat and load its messages.
TEST_F(HandoffWidgetTest, ATappedNotificationBringsTheClosedWindowForwardWithItsChatsHistory)
{
    const QJsonObject trip{{QStringLiteral("id"), QStringLiteral("c-1")},
                           {QStringLiteral("title"), QStringLiteral("Trip plan")}};
    serveLists(QJsonArray{trip});
    vudi.on(
        "GET", u"/api/chats/c-1",
        FakeReply::json(
            200, QJsonObject{{QStringLiteral("chat"), trip},
                             {QStringLiteral("messages"),
                              QJsonArray{historyEntry(QStringLiteral("user"),
                                                      QStringLiteral("When do we leave?"), 1),
                                         historyEntry(QStringLiteral("assistant"),
                                                      QStringLiteral("Friday at eight."), 2)}}}));
    vudi.websocket(u"/api/ws");
    // This window follows its real state. With openWindow() the phase is set to active by hand,
    // while here it has to fall to background on closing.
    openFollowingWindow();
    window->close();
    // Closing only hides the window. The object lives on in the fixture, and the tap brings the
    // same one back.
    ASSERT_EQ(window->view().phase(), ClientView::Phase::background);

    notifications.tap({{QStringLiteral("owner"), signIn().key()},
                       {QStringLiteral("chat"), QStringLiteral("c-1")}},
                      QStringLiteral("activation-1"));

    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->isActiveWindow(); }));
    ASSERT_TRUE(
        waitUntil([&] { return workspace->openChat().selected() == QStringLiteral("c-1"); }));
    // The selection can change before the messages have arrived, so the rows are awaited
    // separately.
    EXPECT_TRUE(waitUntil([&] {
        const QStringList rows = transcriptRows(*window);
        return rows.contains(QStringLiteral("post:user:1")) &&
               rows.contains(QStringLiteral("post:assistant:2"));
    })) << transcriptRows(*window).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(transcriptRows(*window).contains(QStringLiteral("empty")));
    saveScreenshot(*window, QStringLiteral("notification-chat-forward"));
}

} // namespace HandoffWidgetTestLocal
