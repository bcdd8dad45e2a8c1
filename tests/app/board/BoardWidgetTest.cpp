/*
 * Drives the board page inside a real PageSheetWidget against a fake server whose replies hang on
 * one flag. The fixture's constructor registers the screens and routes; the test shows the sheet,
 * waits for the item buttons, opens an item, answers its question and closes it. Sending the
 * answer reaches the control route, which sets `answered`, and from then on the board and item
 * routes describe that item as working. Widgets are found by object name, so the names in these
 * strings have to match the ones the screens assign.
 */
#include "app/board/BoardScreens.h"
#include "app/board/BoardView.h"
#include "app/board/BoardViewWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/web/PageSheetWidget.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/app/board/BoardFixture.h"
#include "tests/support/Screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace BoardWidgetTestLocal {

class BoardWidgetTest : public WorkspaceFixture
{
protected:
    BoardWidgetTest()
    {
        workspace = makeWorkspace(Record(QJsonObject{{u"id"_s, accountId}}));
        registerBoardScreens(screens);
        vudi.on("GET", u"/api/rooms/status"_s,
                FakeReply::json(200, QJsonObject{{u"enabled"_s, true}, {u"work"_s, true}}));
        // board() runs again for each request, so a reload after the answer gets the item's new
        // state; a fixed reply would keep serving the first one.
        vudi.on("GET", u"/api/projects/"_s + projectId + u"/work-items"_s,
                [this](const FakeRequest&) { return FakeReply::json(200, board()); });
        vudi.on("GET", u"/api/projects/"_s + projectId + u"/rooms"_s,
                FakeReply::json(
                    200,
                    QJsonObject{{u"rooms"_s, QJsonArray{QJsonObject{{u"id"_s, roomId},
                                                                    {u"title"_s, u"design"_s}}}}}));
        vudi.on("GET", u"/api/work-items/"_s + itemId(1), [this](const FakeRequest&) {
            return FakeReply::json(
                200,
                QJsonObject{{u"item"_s, asked()},
                            {u"events"_s, QJsonArray{QJsonObject{{u"kind"_s, u"needs_input"_s},
                                                                 {u"actorKind"_s, u"agent"_s}}}}});
        });
        vudi.on("POST", u"/api/work-items/"_s + itemId(1) + u"/control"_s,
                [this](const FakeRequest&) {
                    // Set before the reply goes out, so a read that the reply triggers already
                    // sees the item as working.
                    answered = true;
                    return FakeReply::json(200, QJsonObject{});
                });
    }

    // The one item in both its states: answering turns needs_input into working and withdraws the
    // answer permission, while stop stays allowed.
    QJsonObject asked() const
    {
        return workItem(1, answered ? u"working"_s : u"needs_input"_s,
                        {{u"title"_s, u"Pick a palette for the onboarding screens"_s},
                         {u"roomId"_s, roomId},
                         {u"requesterId"_s, accountId},
                         {u"requesterName"_s, u"Ana"_s},
                         {u"profileName"_s, u"Designer"_s},
                         {u"question"_s, u"Warm or cool colours?"_s},
                         {u"questionChoices"_s, QJsonArray{u"Warm"_s, u"Cool"_s}},
                         {u"can"_s, QJsonObject{{u"answer"_s, !answered}, {u"stop"_s, true}}}});
    }

    QJsonObject board() const
    {
        QList<QJsonObject> done;
        // Gives items 100 to 120, one more than the test expects to find as widgets: the header
        // says 21, item 119 has a widget and item 120 has none.
        for (int n = 0; n < 21; ++n)
            done.append(workItem(100 + n, u"done"_s));
        // Items 2 and 3 share this permission but differ in priority, 1 against 4. The test
        // expects a front button on item 2 alone, so the permission by itself is not enough.
        const QJsonObject bump{{u"bump"_s, true}};
        // The first column's key follows the state in asked(), so after the answer the reply holds
        // a working column and no needs_input column at all.
        return {{u"columns"_s,
                 array({column(answered ? u"working"_s : u"needs_input"_s, {asked()}),
                        column(u"queued"_s,
                               {workItem(2, u"queued"_s,
                                         {{u"title"_s, u"Write release notes"_s},
                                          {u"priority"_s, 1},
                                          {u"can"_s, bump}}),
                                workItem(3, u"queued"_s, {{u"priority"_s, 4}, {u"can"_s, bump}})}),
                        column(u"done"_s, done)})}};
    }

    // Null until a sheet exists and has built its board.
    BoardViewWidget* boardWidget() const
    {
        return sheet ? sheet->findChild<BoardViewWidget*>(u"board"_s) : nullptr;
    }

    // A column without a box gives an empty string, so a wait can poll for a column that has yet
    // to appear. The sheet itself must already exist.
    QString header(const QString& column) const
    {
        auto* box = sheet->findChild<QGroupBox*>(u"column-"_s + column);
        return box ? box->title() : QString();
    }

    ScreenRegistry screens;
    // Declared after `screens` and so destroyed before it, while the registry it was built with is
    // still there.
    std::unique_ptr<PageSheetWidget> sheet;
    bool answered = false;
};

TEST_F(BoardWidgetTest, ABoardPageShowsTheColumnsAndAnsweringAnItemMovesItOn)
{
    sheet = std::make_unique<PageSheetWidget>(*workspace, screens,
                                              ServerPage(ServerPage::Kind::Board, projectId),
                                              [](std::optional<Record>) {});
    sheet->resize(640, 900);
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return sheet->findChild<QPushButton*>(u"work-"_s + itemId(1)); }));
    // Rooms come from a request of their own and may arrive after the items. The chat label
    // checked further down needs the room's title.
    ASSERT_TRUE(waitUntil([&] { return !boardWidget()->view().rooms().isEmpty(); }));
    EXPECT_EQ(header(u"needs_input"_s), u"Needs input · 1"_s);
    EXPECT_EQ(header(u"done"_s), u"Done · 21"_s);
    EXPECT_FALSE(sheet->findChild<QGroupBox*>(u"column-review"_s));
    // Counted in the Done header but given no widget, as the column shows only part of its items.
    EXPECT_FALSE(sheet->findChild<QWidget*>(u"work-"_s + itemId(120)));
    EXPECT_TRUE(sheet->findChild<QWidget*>(u"work-"_s + itemId(119)));
    auto* front = sheet->findChild<QPushButton*>(u"front-"_s + itemId(2));
    ASSERT_TRUE(front);
    EXPECT_EQ(front->accessibleName(), u"Move #2 to the front"_s);
    EXPECT_FALSE(sheet->findChild<QPushButton*>(u"front-"_s + itemId(3)));
    saveScreenshot(*sheet, u"board"_s);

    sheet->findChild<QPushButton*>(u"work-"_s + itemId(1))->click();
    SheetHost* item = boardWidget()->sheet();
    ASSERT_TRUE(item);
    ASSERT_TRUE(waitUntil([&] { return item->findChild<QWidget*>(u"work-item-timeline"_s); }));
    // The title stands between the Unicode characters that isolate text direction, so a
    // right-to-left title cannot reorder the text around it.
    EXPECT_EQ(item->findChild<QLabel*>(u"work-item-chat"_s)->text(), u"#\u2068design\u2069"_s);
    // The item's requesterId is the signed-in account, so "You" takes the place of the name Ana.
    EXPECT_EQ(item->findChild<QLabel*>(u"work-item-asker"_s)->text(), u"You"_s);
    EXPECT_EQ(item->findChild<QGroupBox*>(u"work-item-decision"_s)->title(),
              u"Needs your answer"_s);
    // Choice names count from zero: 0 is Warm and 1 is Cool.
    EXPECT_EQ(item->findChild<QPushButton*>(u"work-item-choice-1"_s)->text(), u"Cool"_s);
    item->resize(520, 640);
    saveScreenshot(*item, u"work-item"_s);

    auto* reply = item->findChild<QPushButton*>(u"work-item-reply"_s);
    EXPECT_FALSE(reply->isEnabled());
    item->findChild<QPlainTextEdit*>(u"work-item-answer"_s)->setPlainText(u"Warm, please"_s);
    ASSERT_TRUE(reply->isEnabled());
    reply->click();
    // Covers the whole round trip: the post sets the flag, the board is read again and the item
    // turns up in a column that had no box before.
    ASSERT_TRUE(waitUntil([&] { return header(u"working"_s) == u"Working · 1"_s; }));
    EXPECT_FALSE(item->findChild<QGroupBox*>(u"work-item-decision"_s));
    // The new reply leaves this column out, yet its box is expected to stay with a count of 0,
    // unlike the review column, which never had a box here.
    EXPECT_EQ(header(u"needs_input"_s), u"Needs input · 0"_s);

    item->findChild<QPushButton*>(u"work-item-done"_s)->click();
    ASSERT_TRUE(waitUntil([&] {
        // Asked for afresh on each poll, because the host may be either hidden or gone once it
        // closes; both count as closed.
        SheetHost* shown = boardWidget()->sheet();
        return !shown || !shown->isVisible();
    }));
}

} // namespace BoardWidgetTestLocal
