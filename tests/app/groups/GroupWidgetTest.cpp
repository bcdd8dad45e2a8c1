/*
 * Drives the group pages as a person would: each test opens a PageSheetWidget on a group page,
 * finds its controls by object name, clicks them and checks both the widgets and the requests that
 * reached the fake server. The fixture registers the screens and default answers first, and a test
 * that needs other answers sets them before it opens the sheet. Some answers are computed per
 * request from a variable, so a write or a changed count shows up at the next GET. Since replies
 * arrive through the event loop, checks that depend on one come after a waitUntil.
 */
#include "app/groups/GroupConversation.h"
#include "app/groups/GroupConversationWidget.h"
#include "app/groups/GroupScreens.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/web/PageSheetWidget.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/app/groups/GroupsFixture.h"
#include "tests/support/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace GroupWidgetTestLocal {

using namespace std::chrono_literals;

// One message for each form a row can take: a plain post, a service message, a reply with a pin,
// an edit, a file and a thread, and a deleted post. Message 5 is there only once posted is true,
// so finding its row proves that the page was fetched again after sending.
QList<QJsonObject> conversation(bool posted)
{
    // The first post overrides senderId, because messageFields would otherwise make the signed-in
    // account its sender. Message 2 is built by hand so that it has no sender name and no body.
    QList<QJsonObject> messages{
        messageFields(1, u"Shall we move the review to Thursday?"_s,
                      {{u"senderId"_s, threadId}, {u"senderName"_s, u"Ilinca"_s}}),
        QJsonObject{{u"id"_s, messageId(2)},
                    {u"roomId"_s, roomId},
                    {u"seq"_s, 2},
                    {u"senderKind"_s, u"service"_s},
                    {u"serviceVoda"_s, u"member_joined"_s}},
        messageFields(3, u"Thursday works. Notes attached."_s,
                      {{u"replyToId"_s, messageId(1)},
                       {u"pinned"_s, true},
                       {u"editedAt"_s, u"2026-12-17T09:10:00Z"_s},
                       {u"files"_s, QJsonArray{QJsonObject{{u"id"_s, threadId},
                                                           {u"roomId"_s, roomId},
                                                           {u"name"_s, u"notes/review.pdf"_s},
                                                           {u"state"_s, u"ready"_s},
                                                           {u"size"_s, 5}}}},
                       {u"thread"_s, QJsonObject{{u"id"_s, threadId}}}}),
        messageFields(4, u"x"_s, {{u"deletedAt"_s, u"2026-12-17T09:20:00Z"_s}}),
    };
    if (posted)
        messages.append(messageFields(5, u"See you there"_s));
    return messages;
}

// A long history whose posts take one line or several, now and then a reply to the one before.
QList<QJsonObject> history(int count)
{
    QList<QJsonObject> messages;
    for (int seq = 1; seq <= count; ++seq) {
        // Every fourth post repeats a 23-character phrase 12 times, 276 characters, so it wraps
        // and row heights differ. With equal heights, a view that shifted by a whole row could be
        // harder to notice.
        const QString body =
            seq % 4 ? u"Post %1"_s.arg(seq)
                    : u"Post %1: "_s.arg(seq) + u"the header needs room. "_s.repeated(12);
        QJsonObject extra;
        // Posts 10, 20, 30 and so on reply to 9, 19, 29. Post 20 is also a multiple of 4, so it
        // has both a quote and a long body.
        if (seq % 10 == 0)
            extra.insert(u"replyToId"_s, messageId(seq - 1));
        messages.append(messageFields(seq, body, extra));
    }
    return messages;
}

// The sheet belongs to the fixture but each test builds it, because the size and the server's
// answers differ between tests.
class GroupWidgetTest : public WorkspaceFixture
{
protected:
    GroupWidgetTest()
    {
        // The workspace's account has the id that messageFields gives as the default sender, so
        // those posts are the person's own.
        workspace = makeWorkspace(Record(QJsonObject{{u"id"_s, accountId}}));
        registerGroupScreens(screens);
        const QString base = u"/api/rooms/"_s + roomId;
        vudi.on("GET", base, FakeReply::json(200, QJsonObject{{u"room"_s, roomFields()}}));
        vudi.on(
            "GET", base + u"/prefs"_s,
            FakeReply::json(200, QJsonObject{{u"prefs"_s, QJsonObject{{u"level"_s, u"all"_s}}}}));
        // The page is built when the request comes in, so it sees the value posted has then. It
        // says that earlier messages exist, which is what the check for group-earlier relies on.
        vudi.on("GET", base + u"/messages"_s, [this](const FakeRequest&) {
            return FakeReply::json(200, page(conversation(posted), true, 1));
        });
        // The reply names just the room. The id and text of the new post therefore have to come
        // from the next GET of the messages, which includes it because posted is set here.
        vudi.on("POST", base + u"/messages"_s, [this](const FakeRequest&) {
            posted = true;
            return FakeReply::json(200,
                                   QJsonObject{{u"message"_s, QJsonObject{{u"roomId"_s, roomId}}}});
        });
    }

    // Searches the whole widget tree below the sheet. It gives null when there is no sheet yet or
    // no such child of that type, which lets it serve as a condition in waitUntil.
    template <class Widget = QWidget> Widget* find(const QString& name) const
    {
        return sheet ? sheet->findChild<Widget*>(name) : nullptr;
    }

    // Lists the item texts of a button's menu in order. The button must exist and have a menu,
    // since neither is checked.
    QStringList menuItems(const QString& button) const
    {
        QStringList shown;
        QMenu* menu = find<QToolButton>(button)->menu();
        // Stands in for opening the menu: handlers that fill or update it on this signal run
        // first, and no popup has to be shown.
        Q_EMIT menu->aboutToShow();
        for (QAction* action : menu->actions())
            shown.append(action->text());
        return shown;
    }

    ScreenRegistry screens;
    // Declared after screens, so it is destroyed before the registry it was given.
    std::unique_ptr<PageSheetWidget> sheet;
    // Set by the POST answer and read by the GET answer for the messages.
    bool posted = false;
};

TEST_F(GroupWidgetTest, AGroupPageOpensTheConversationWhereAPersonReadsAndPosts)
{
    sheet = std::make_unique<PageSheetWidget>(
        *workspace, screens, ServerPage::group(projectId, roomId), [](std::optional<Record>) {});
    sheet->resize(640, 760);
    sheet->show();
    // Waits for the last post of the page, so the checks below can go straight to the earlier
    // rows.
    ASSERT_TRUE(waitUntil([&] { return find(u"message-"_s + messageId(4)); }));

    EXPECT_EQ(find<QLabel>(u"group-topic"_s)->text(), u"Weekly design decisions"_s);
    EXPECT_TRUE(find(u"group-earlier"_s));
    QWidget* reply = find(u"message-"_s + messageId(3));
    EXPECT_EQ(reply->findChild<QLabel*>(u"message-quote"_s)->text(),
              u"Shall we move the review to Thursday?"_s);
    EXPECT_TRUE(reply->findChild<QWidget*>(u"message-pinned"_s));
    EXPECT_EQ(reply->findChild<QPushButton*>(u"message-file-0"_s)->text(), u"notes/review.pdf"_s);
    EXPECT_TRUE(reply->findChild<QPushButton*>(u"view-thread"_s));
    // Collects every label in the service row. The exact comparison shows that the row holds the
    // event text alone, with no sender or time beside it, and that member_joined is turned into
    // words.
    QStringList service;
    for (QLabel* label : find(u"message-"_s + messageId(2))->findChildren<QLabel*>())
        service.append(label->text());
    EXPECT_EQ(service, QStringList{u"Member Joined"_s});
    // A deleted post offers no actions, so its row has no tool button at all.
    EXPECT_FALSE(find(u"message-"_s + messageId(4))->findChild<QToolButton*>());
    EXPECT_EQ(
        menuItems(u"group-options"_s),
        (QStringList{u"Threads and settings"_s, u"Open on web"_s, u"Follow new messages"_s,
                     u"Mark as read"_s, u"Notifications"_s, u"Refresh"_s, u"Archive group"_s}));
    saveScreenshot(*sheet, u"groups-conversation"_s);

    auto* field = find<QPlainTextEdit>(u"group-message"_s);
    auto* send = find<QToolButton>(u"group-send"_s);
    // Sending depends on the text: the button is off while the field is empty, on once it has
    // text, and off again after a successful send has cleared the field.
    EXPECT_FALSE(send->isEnabled());
    field->setPlainText(u"See you there"_s);
    ASSERT_TRUE(send->isEnabled());
    send->click();
    ASSERT_TRUE(waitUntil([&] { return find(u"message-"_s + messageId(5)); }));
    EXPECT_TRUE(field->toPlainText().isEmpty());
    EXPECT_FALSE(send->isEnabled());
    QStringList bodies;
    // GETs of the messages go to the same path, so the method has to be checked too. A single body
    // in the list also shows that one click posted once.
    for (const FakeRequest& request : vudi.requestsTo(u"/api/rooms/"_s + roomId + u"/messages"_s))
        if (request.method == "POST")
            bodies.append(QJsonDocument::fromJson(request.body).object()[u"body"_s].toString());
    EXPECT_EQ(bodies, QStringList{u"See you there"_s});

    // "View thread" pushes the thread's own conversation over this one.
    vudi.on(
        "GET", u"/api/rooms/"_s + threadId,
        FakeReply::json(200, QJsonObject{{u"room"_s, roomFields({{u"id"_s, threadId},
                                                                 {u"kind"_s, u"thread"_s},
                                                                 {u"title"_s, u"Thread"_s}})}}));
    // Both answers for the thread must be in place before the click below, which starts the
    // requests for them.
    vudi.on("GET", u"/api/rooms/"_s + threadId + u"/messages"_s, FakeReply::json(200, page({})));
    find(u"message-"_s + messageId(3))->findChild<QPushButton*>(u"view-thread"_s)->click();
    auto* stack = find<NavigationStack>(u"group-navigation"_s);
    // Checked without waiting: the new screen is pushed during the click, before any reply for the
    // thread can be handled.
    ASSERT_EQ(stack->depth(), 2);
    // The thread's page is empty, so there is no row to wait for and the request itself is the
    // sign that the conversation loads.
    ASSERT_TRUE(waitUntil(
        [&] { return !vudi.requestsTo(u"/api/rooms/"_s + threadId + u"/messages"_s).isEmpty(); }));
    sheet.reset();
}

TEST_F(GroupWidgetTest, ThreadsAndSettingsPausesTheAgentsAfterAskingFirst)
{
    const QString base = u"/api/rooms/"_s + roomId;
    bool braked = false;
    // The room gains pausedAt once the brake request has set braked. The can object given here
    // replaces the default one whole, so pin and archive are no longer granted.
    vudi.on("GET", base, [&braked](const FakeRequest&) {
        QJsonObject room = roomFields({{u"can"_s, QJsonObject{{u"post"_s, true},
                                                              {u"rename"_s, true},
                                                              {u"delete"_s, true},
                                                              {u"brakeOff"_s, true}}}});
        if (braked)
            room.insert(u"pausedAt"_s, u"2026-12-17T10:00:00Z"_s);
        return FakeReply::json(200, QJsonObject{{u"room"_s, room}});
    });
    vudi.on("GET", u"/api/rooms/status"_s, FakeReply::json(200, QJsonObject{{u"work"_s, true}}));
    vudi.on("GET", base + u"/agent"_s,
            FakeReply::json(200, QJsonObject{{u"mode"_s, u"mention"_s},
                                             {u"effectiveMode"_s, u"mention"_s},
                                             {u"revision"_s, 2},
                                             {u"can"_s, QJsonObject{{u"configure"_s, true}}}}));
    vudi.on("GET", base + u"/threads"_s,
            FakeReply::json(
                200, QJsonObject{{u"threads"_s,
                                  QJsonArray{QJsonObject{
                                      {u"id"_s, threadId},
                                      {u"root"_s, QJsonObject{{u"body"_s, u"Thursday works."_s}}},
                                      {u"replyCount"_s, 3},
                                      {u"unread"_s, 2}}}}}));
    // Changes nothing but the flag and answers with an empty object, so the paused state can reach
    // the screen only through a later GET of the room.
    vudi.on("PUT", base + u"/brake"_s, [&braked](const FakeRequest&) {
        braked = true;
        return FakeReply::json(200, QJsonObject{});
    });

    sheet = std::make_unique<PageSheetWidget>(
        *workspace, screens, ServerPage::group(projectId, roomId), [](std::optional<Record>) {});
    sheet->resize(640, 900);
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return find(u"message-"_s + messageId(1)); }));
    QMenu* options = find<QToolButton>(u"group-options"_s)->menu();
    // The settings item is looked up after this signal, as the menu may be filled only when it is
    // about to show.
    Q_EMIT options->aboutToShow();
    options->findChild<QAction*>(u"group-settings"_s)->trigger();
    // The row must also be visible, because a widget can exist before its screen is shown.
    ASSERT_TRUE(waitUntil([&] {
        auto* row = find<QPushButton>(u"thread-"_s + threadId);
        return row && row->isVisible();
    }));
    QStringList caption;
    for (QLabel* label : find(u"thread-"_s + threadId)->findChildren<QLabel*>())
        caption.append(label->text());
    EXPECT_EQ(caption, (QStringList{u"Thursday works."_s, u"3 replies · 2 unread"_s}));
    EXPECT_EQ(find<QComboBox>(u"room-mode"_s)->currentText(), u"When tagged"_s);
    // Deleting is allowed by the room, yet the button stays off because no title has been typed to
    // confirm it.
    EXPECT_FALSE(find<QPushButton>(u"room-delete"_s)->isEnabled());
    saveScreenshot(*sheet, u"groups-room-settings"_s);

    auto* pause = find<QCheckBox>(u"room-pause"_s);
    // A click would normally tick the box at once. It has to stay unticked until the person
    // confirms and the server has taken the change.
    pause->click();
    EXPECT_FALSE(pause->isChecked());
    // The question is found after click() has returned, so it must be opened without blocking. A
    // dialog run with exec() would hold the test at the click.
    auto* ask = find<QMessageBox>(u"room-pause-confirm"_s);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->text(), u"Pause every agent in #design-review?"_s);
    // Asking alone sends nothing; the one brake request counted at the end comes from the
    // confirming button.
    EXPECT_EQ(vudi.requestsTo(base + u"/brake"_s).size(), 0);
    ask->findChild<QPushButton*>(u"room-pause-confirmed"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return pause->isChecked(); }));
    EXPECT_EQ(vudi.requestsTo(base + u"/brake"_s).size(), 1);
    // The sheet goes while braked, which the answers above refer to, still exists.
    sheet.reset();
}

TEST_F(GroupWidgetTest, EarlierPostsBeingReadStayInPlaceAsNewOnesArriveAndActionsRun)
{
    int count = 300;
    const QString base = u"/api/rooms/"_s + roomId;
    // The whole history comes as one page, and count is captured by reference so that raising it
    // later adds a post to the next answer.
    vudi.on("GET", base + u"/messages"_s,
            [&count](const FakeRequest&) { return FakeReply::json(200, page(history(count))); });
    vudi.on("PUT", base + u"/read"_s, FakeReply::json(200, QJsonObject{}));
    sheet = std::make_unique<PageSheetWidget>(
        *workspace, screens, ServerPage::group(projectId, roomId), [](std::optional<Record>) {});
    sheet->resize(640, 760);
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return find(u"message-"_s + messageId(300)); }));
    const GroupConversation& conversation =
        find<GroupConversationWidget>(u"group-conversation"_s)->conversation();
    // Emits aboutToShow before looking up the item, for the same reason as menuItems, and then
    // triggers it. The item must exist.
    const auto choose = [&](const QString& item) {
        Q_EMIT find<QToolButton>(u"group-options"_s)->menu()->aboutToShow();
        find<QToolButton>(u"group-options"_s)->menu()->findChild<QAction*>(item)->trigger();
    };
    // Lays out what has just changed. Handling one layout event can post another, so the queue is
    // run several times before positions are measured.
    const auto settle = [] {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    };
    // Choosing the item once must leave following off, the state in which a post being read is
    // expected to keep its place.
    choose(u"group-follow"_s);
    ASSERT_FALSE(conversation.follow());
    // A scroll area puts its content inside a viewport widget, so the area is two parents up from
    // the content.
    auto* area =
        qobject_cast<QScrollArea*>(find(u"group-history"_s)->parentWidget()->parentWidget());
    ASSERT_TRUE(area);
    // Halfway leaves room to scroll both ways, so the ends of the range cannot mask a shift.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    settle();

    // The first post wholly in sight, and where it is drawn.
    QWidget* read = nullptr;
    // Walks from the oldest post to the first visible one whose top edge is at or below the top of
    // the viewport. A post cut off at the top has a negative y, for example -40, and is passed
    // over.
    for (int seq = 1; seq <= count && !read; ++seq)
        if (QWidget* row = find(u"message-"_s + messageId(seq));
            row && row->isVisible() && row->mapTo(area->viewport(), QPoint()).y() >= 0)
            read = row;
    ASSERT_TRUE(read);
    // The name is kept instead of the pointer, because a refresh may replace the row's widget.
    const QString name = read->objectName();
    const int at = read->mapTo(area->viewport(), QPoint()).y();
    // Gives -1 for a row that is missing or hidden. That can't be mistaken for a kept place,
    // because at is zero or more.
    const auto place = [&] {
        QWidget* row = find(name);
        return row && row->isVisible() ? row->mapTo(area->viewport(), QPoint()).y() : -1;
    };

    count = 301;
    choose(u"group-refresh"_s);
    // Waits on the feed first, then lets the layout settle, since the data arrives before the rows
    // have their final positions.
    ASSERT_TRUE(waitUntil([&] { return conversation.feed().messages().size() == 301; }));
    settle();
    EXPECT_EQ(place(), at);

    // The posts' controls wait while the action runs.
    const auto actions = [&] {
        return find(name)->findChild<QToolButton*>(u"message-actions"_s);
    };
    choose(u"group-mark-read"_s);
    // Checked straight after the trigger, with no turn of the event loop between, because the
    // reply could otherwise already have ended the action.
    ASSERT_TRUE(conversation.busy());
    EXPECT_FALSE(actions()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !conversation.busy(); }));
    settle();
    EXPECT_EQ(place(), at);
    EXPECT_TRUE(actions()->isEnabled());
    saveScreenshot(*sheet, u"groups-history-read"_s);
    EXPECT_EQ(vudi.requestsTo(base + u"/read"_s).size(), 1);
    sheet.reset();
}

} // namespace GroupWidgetTestLocal
