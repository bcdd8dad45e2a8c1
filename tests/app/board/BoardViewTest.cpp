/*
 * Checks how BoardView turns the status, board and room replies into columns, filters, pickers,
 * detail lines and queue moves. Tests set the replies, call refresh() or setActive(), and wait
 * until the view shows the result. The status is read first and decides whether the board is asked
 * for at all. Polling is tested on the manual clock, so no test waits out a real interval. Tables
 * with one row per case cover the gate, the detail line and the front button.
 */
#include "app/board/BoardView.h"
#include "tests/app/board/BoardFixture.h"
#include "tests/support/AsRead.h"

namespace BoardViewTestLocal {

using namespace std::chrono_literals;

class BoardViewTest : public BoardFixture
{
protected:
    std::unique_ptr<BoardView> loaded()
    {
        auto view = std::make_unique<BoardView>(request);
        view->refresh();
        // Waits for the rooms as well as the board, so this helper needs a reply with at least one
        // room; with an empty list the wait would fail. EXPECT is used because ASSERT cannot
        // return from a function that has a result.
        EXPECT_TRUE(waitUntil([&] { return view->board() && !view->rooms().isEmpty(); }));
        return view;
    }

    // The same room id is listed twice with different titles, so every test on this reply also
    // meets a duplicate room.
    void answerAll(const QList<QJsonObject>& columns)
    {
        answerStatus(true, true);
        answerBoard(columns);
        answerRooms({{{u"id"_s, roomId}, {u"title"_s, u"design"_s}},
                     {{u"id"_s, itemId(90)}, {u"title"_s, u"Backend"_s}},
                     {{u"id"_s, roomId}, {u"title"_s, u"second name"_s}}});
    }

    // Shortens a section to its id and item count, such as "queued:1", so one comparison checks
    // order, presence and size.
    static QStringList titles(const QList<Board::Section>& sections)
    {
        QStringList shown;
        for (const Board::Section& section : sections)
            shown.append(section.id + u':' + QString::number(section.items.size()));
        return shown;
    }
};

struct GateRow
{
    const char* name;
    // The "enabled" and "work" flags, in that order; without a value, the status request fails
    // instead.
    std::optional<std::pair<bool, bool>> status;
    BoardView::Shows shows;
};

class BoardGateTest : public BoardFixture, public testing::WithParamInterface<GateRow>
{};

TEST_P(BoardGateTest, TheStatusFlagsChooseWhatTheBoardShows)
{
    const GateRow& row = GetParam();
    if (row.status)
        answerStatus(row.status->first, row.status->second);
    else
        vudi.on("GET", u"/api/rooms/status"_s,
                FakeReply::json(500, QJsonObject{{u"error"_s, u"Down"_s}}));
    answerBoard({});
    answerRooms({});
    BoardView view(request);
    view.refresh();
    // Either outcome ends the wait: fields for the rows with flags, a problem for the failed
    // status.
    ASSERT_TRUE(waitUntil([&] { return !view.status().fields().isEmpty() || view.problem(); }));
    EXPECT_EQ(view.shows(), row.shows);
    // Group chats or agents off: the board is never asked for.
    if (row.shows != BoardView::Shows::loading) {
        // The failed status row is left out of this check, as its view is still loading and no
        // flag has ruled the board out.
        EXPECT_EQ(reads(u"/api/projects/"_s + projectId + u"/work-items"_s), 0);
    }
}

// With group chats off, the second flag makes no difference; agentsOff needs the first on and the
// second off.
INSTANTIATE_TEST_SUITE_P(
    Flags, BoardGateTest,
    testing::Values(GateRow{"offWithWork", std::pair{false, true}, BoardView::Shows::notOn},
                    GateRow{"offWithoutWork", std::pair{false, false}, BoardView::Shows::notOn},
                    GateRow{"agentsOff", std::pair{true, false}, BoardView::Shows::agentsOff},
                    GateRow{"statusFailed", std::nullopt, BoardView::Shows::loading}),
    [](const testing::TestParamInfo<GateRow>& info) { return std::string(info.param.name); });

TEST_F(BoardViewTest, AnEmptyBoardShowsTheFiveFixedColumnsAndTheNoWorkPanel)
{
    // None of this may show: review is empty and so gets no column, a declined item is dropped
    // from its column, and a column id the view does not know is ignored along with its item.
    answerAll({column(u"review"_s, {}), column(u"queued"_s, {workItem(1, u"declined"_s)}),
               column(u"mystery"_s, {workItem(2, u"queued"_s)})});
    const auto view = loaded();
    EXPECT_EQ(view->shows(), BoardView::Shows::board);
    EXPECT_EQ(titles(view->sections()), (QStringList{u"offered:0"_s, u"queued:0"_s, u"working:0"_s,
                                                     u"needs_input:0"_s, u"done:0"_s}));
    EXPECT_TRUE(view->showsNoWork());

    // A filter that matches nothing keeps the columns and drops the panel.
    view->setRoom(roomId);
    // No room was set when the panel showed. With a filter on, an empty result says nothing about
    // the board as a whole.
    EXPECT_FALSE(view->showsNoWork());
}

TEST_F(BoardViewTest, FiltersNarrowEveryColumnButTheQueueStaysWhole)
{
    answerAll(
        {column(u"queued"_s,
                {workItem(1, u"queued"_s, {{u"roomId"_s, roomId}, {u"requesterId"_s, accountId}}),
                 workItem(2, u"queued"_s, {{u"roomId"_s, itemId(90)}})}),
         column(u"done"_s, {workItem(3, u"done"_s, {{u"roomId"_s, roomId}})}),
         column(u"review"_s, {workItem(4, u"review"_s, {{u"roomId"_s, itemId(90)}})})});
    // Both filters below work on this one loaded board; neither needs another request to be
    // answered.
    const auto view = loaded();
    view->setRoom(roomId);
    // Review stays at 0 although its one item is in another room: whether the column exists
    // depends on the unfiltered items.
    EXPECT_EQ(titles(view->sections()),
              (QStringList{u"offered:0"_s, u"queued:1"_s, u"working:0"_s, u"needs_input:0"_s,
                           u"review:0"_s, u"done:1"_s}));
    // The queued section shows one item under the room filter, but queued() still has both, since
    // the place in the queue depends on work in other rooms too.
    EXPECT_EQ(view->queued().size(), 2);
    // Added to the room filter, not put in its place. Item 3 is in the room but has no requester,
    // so done falls from 1 to 0.
    view->setAsker(accountId);
    EXPECT_EQ(titles(view->sections()),
              (QStringList{u"offered:0"_s, u"queued:1"_s, u"working:0"_s, u"needs_input:0"_s,
                           u"review:0"_s, u"done:0"_s}));
}

TEST_F(BoardViewTest, PickersListRoomsOnceAndRequestersUnderTheirFirstName)
{
    // Item 2 has no requester and adds no choice. Requester 50 comes twice, first as "zed" and
    // then as "Zed B", and the first name found is kept. Requester 51 has no name and is listed as
    // "Someone".
    answerAll(
        {column(u"working"_s,
                {workItem(1, u"working"_s,
                          {{u"requesterId"_s, itemId(50)}, {u"requesterName"_s, u"zed"_s}}),
                 workItem(2, u"working"_s),
                 workItem(3, u"working"_s, {{u"requesterId"_s, itemId(51)}})}),
         column(u"done"_s,
                {workItem(4, u"done"_s,
                          {{u"requesterId"_s, itemId(50)}, {u"requesterName"_s, u"Zed B"_s}}),
                 workItem(5, u"done"_s,
                          {{u"requesterId"_s, accountId}, {u"requesterName"_s, u"Ana"_s}})})});
    const auto view = loaded();
    // Plain comparison: a missing name sorts first and upper case before lower case; neither
    // "Someone" nor the suffix is part of the key.
    EXPECT_EQ(view->askerChoices(), (QList<BoardView::Choice>{{itemId(51), u"Someone"_s},
                                                              {accountId, u"Ana (you)"_s},
                                                              {itemId(50), u"zed"_s}}));
    // Sorted by title, with "Backend" before "design" although the server sent them the other way
    // round. The repeated room keeps its first title. The isolate characters are compared here as
    // they are, since this text does not go through asRead().
    EXPECT_EQ(view->roomChoices(),
              (QList<BoardView::Choice>{{itemId(90), u"#\u2068Backend\u2069"_s},
                                        {roomId, u"#\u2068design\u2069"_s}}));
}

struct DetailRow
{
    const char* name;
    QJsonObject fields;
    QString details;
};

class BoardDetailTest : public BoardViewTest, public testing::WithParamInterface<DetailRow>
{};

TEST_P(BoardDetailTest, TheDetailLineJoinsItsParts)
{
    // The board can be empty, because details() works on the record handed to it, but the rooms
    // have to be loaded for the title "design" to be found.
    answerAll({});
    const auto view = loaded();
    EXPECT_EQ(asRead(view->details(Record(GetParam().fields))), GetParam().details);
}

// Missing fields fall back to number 0, "Project agent" and read only. In "mine" the room id 77 is
// not among the loaded rooms, so that part is left out. In "idWithoutName" the requester is the
// signed-in account, yet without a name the "asked by" part is dropped as well.
INSTANTIATE_TEST_SUITE_P(
    Parts, BoardDetailTest,
    testing::Values(DetailRow{"bare", {}, u"#0 · Project agent · read only"_s},
                    DetailRow{"full",
                              {{u"number"_s, 7},
                               {u"roomId"_s, roomId},
                               {u"requesterId"_s, itemId(50)},
                               {u"requesterName"_s, u"Ilinca"_s},
                               {u"profileName"_s, u"Reviewer"_s},
                               {u"mode"_s, u"write"_s}},
                              u"#7 · #design · asked by Ilinca · Reviewer · changes files"_s},
                    DetailRow{"mine",
                              {{u"number"_s, 2},
                               {u"roomId"_s, itemId(77)},
                               {u"requesterId"_s, accountId},
                               {u"requesterName"_s, u"Ana"_s}},
                              u"#2 · asked by you · Project agent · read only"_s},
                    DetailRow{"idWithoutName",
                              {{u"number"_s, 3}, {u"requesterId"_s, accountId}},
                              u"#3 · Project agent · read only"_s}),
    [](const testing::TestParamInfo<DetailRow>& info) { return std::string(info.param.name); });

struct FrontRow
{
    const char* name;
    QList<QJsonObject> others;
    QJsonObject own;
    // The priority the button would send, or no value when there is no button to show.
    std::optional<qint64> priority;
};

class BoardFrontTest : public BoardViewTest, public testing::WithParamInterface<FrontRow>
{};

TEST_P(BoardFrontTest, TheButtonMovesAheadOfTheSameModeAndNeverPastAHundred)
{
    const FrontRow& row = GetParam();
    QList<QJsonObject> queue = row.others;
    // Bumping is allowed unless the row says otherwise: a "can" in row.own replaces this one
    // entirely, which is how "noBump" takes the permission away.
    const QJsonObject item =
        workItem(1, u"queued"_s, with({{u"can"_s, QJsonObject{{u"bump"_s, true}}}}, row.own));
    queue.append(item);
    answerAll({column(u"queued"_s, queue)});
    const auto view = loaded();
    EXPECT_EQ(view->front(Record(item)), row.priority);
}

// The new priority is one above the highest of the other items in the same mode. In "between" that
// is 7 + 1 = 8. In "ahead" the item's 9 already beats 7, so there is nothing to do. At 100 the
// next step would be 101, past the limit. In "otherMode" the only rival changes files while this
// item, with no mode, is read only, so the two do not compete.
INSTANTIATE_TEST_SUITE_P(
    Queue, BoardFrontTest,
    testing::Values(FrontRow{"alone", {}, {{u"priority"_s, 1}}, std::nullopt},
                    FrontRow{"between",
                             {workItem(2, u"queued"_s, {{u"priority"_s, 3}}),
                              workItem(3, u"queued"_s, {{u"priority"_s, 7}})},
                             {{u"priority"_s, 5}},
                             8},
                    FrontRow{"ahead",
                             {workItem(2, u"queued"_s, {{u"priority"_s, 3}}),
                              workItem(3, u"queued"_s, {{u"priority"_s, 7}})},
                             {{u"priority"_s, 9}},
                             std::nullopt},
                    FrontRow{"topAtHundred",
                             {workItem(2, u"queued"_s, {{u"priority"_s, 100}})},
                             {{u"priority"_s, 5}},
                             std::nullopt},
                    FrontRow{
                        "otherMode",
                        {workItem(2, u"queued"_s, {{u"priority"_s, 3}, {u"mode"_s, u"write"_s}})},
                        {{u"priority"_s, 1}},
                        std::nullopt},
                    FrontRow{"noBump",
                             {workItem(2, u"queued"_s, {{u"priority"_s, 3}})},
                             {{u"priority"_s, 1}, {u"can"_s, QJsonObject{}}},
                             std::nullopt}),
    [](const testing::TestParamInfo<FrontRow>& info) { return std::string(info.param.name); });

TEST_F(BoardViewTest, MovingToTheFrontSendsOnceAndReloads)
{
    const QJsonObject item =
        workItem(1, u"queued"_s, {{u"priority"_s, 2}, {u"can"_s, QJsonObject{{u"bump"_s, true}}}});
    // The other item has priority 4, so 5 is the value that puts this one in front.
    answerAll({column(u"queued"_s, {item, workItem(2, u"queued"_s, {{u"priority"_s, 4}})})});
    vudi.on("PATCH", u"/api/work-items/"_s + itemId(1) + u"/priority"_s,
            FakeReply::json(200, QJsonObject{}));
    const auto view = loaded();
    // Counted after the first load, so that the check at the end sees only the reload caused by
    // the move.
    const int boardReads = reads(u"/api/projects/"_s + projectId + u"/work-items"_s);
    view->send(BoardAction::front(5), Record(item));
    // Sent while the first is still running, and ignored: the queue gets one PATCH, not two.
    view->send(BoardAction::front(5), Record(item));
    // The view stays busy until the reload is done as well, so the read count can be checked right
    // after this.
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    EXPECT_EQ(writes(), QStringList{u"PATCH /api/work-items/"_s + itemId(1) + u"/priority"_s});
    // The expected revision is the 4 that workItem() puts on the record.
    EXPECT_EQ(lastBody(), (QJsonObject{{u"priority"_s, 5}, {u"expectedRevision"_s, 4}}));
    EXPECT_EQ(reads(u"/api/projects/"_s + projectId + u"/work-items"_s), boardReads + 1);
}

TEST_F(BoardViewTest, ARefusedMoveSendsNothingAndShowsItsSentence)
{
    const QJsonObject item =
        workItem(1, u"working"_s, {{u"can"_s, QJsonObject{{u"bump"_s, true}}}});
    answerAll({column(u"working"_s, {item})});
    const auto view = loaded();
    view->send(BoardAction::front(5), Record(item));
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    EXPECT_EQ(view->problem(), u"Only the project owner can move queued work."_s);
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(BoardViewTest, ItPollsEveryFifteenSecondsAfterEachLoadOnlyWhileActive)
{
    answerAll({});
    const QString path = u"/api/projects/"_s + projectId + u"/work-items"_s;
    // Exactly one pending delay of 15 seconds means that a load has finished and the next one is
    // scheduled.
    const QList<std::chrono::milliseconds> interval{15s};
    BoardView view(request);
    view.setActive(true);
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays() == interval; }));
    EXPECT_EQ(reads(path), 1);
    // One second short of the interval, so the count must not move; the next second completes it.
    clock.advance(14s);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(path), 1);
    clock.advance(1s);
    // Waits for the new delay as well as the second read, so that the view is at rest, with its
    // next poll scheduled, before it is switched off.
    ASSERT_TRUE(waitUntil([&] { return reads(path) == 2 && clock.pendingDelays() == interval; }));

    view.setActive(false);
    // Twice the interval, so a timer left running would have fired by now. The rounds of event
    // processing give such a read the chance to show up.
    clock.advance(30s);
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    EXPECT_EQ(reads(path), 2);
    view.setActive(true);
    // Becoming active again loads at once: the clock is not moved here.
    ASSERT_TRUE(waitUntil([&] { return reads(path) == 3; }));
}

TEST_F(BoardViewTest, AFailedStepKeepsWhatIsShownAndTheNextFullLoadClearsTheLine)
{
    answerAll({column(u"working"_s, {workItem(1, u"working"_s)})});
    const auto view = loaded();
    // Only the rooms reply changes; the status and the board still answer as before, so the
    // failure comes from one step of the load.
    vudi.on("GET", u"/api/projects/"_s + projectId + u"/rooms"_s,
            FakeReply::json(500, QJsonObject{{u"error"_s, u"Rooms are down"_s}}));
    view->refresh();
    ASSERT_TRUE(waitUntil([&] { return view->problem().has_value(); }));
    // Index 2 is the working column, after offered and queued. value() gives an empty section if
    // the list is shorter, so a lost board fails the check instead of stopping the program.
    EXPECT_EQ(view->sections().value(2).items.size(), 1);
    // An empty list is enough here, because the wait below looks at the problem and not at the
    // rooms.
    answerRooms({});
    view->refresh();
    ASSERT_TRUE(waitUntil([&] { return !view->problem(); }));
}

TEST_F(BoardViewTest, AProjectIdThatIsNoUuidIsRefusedBeforeTheBoardIsAsked)
{
    answerStatus(true, true);
    // Changed before the view is built from the request.
    request.project = u"../admin"_s;
    BoardView view(request);
    view.refresh();
    ASSERT_TRUE(waitUntil([&] { return view.problem().has_value(); }));
    EXPECT_EQ(view.problem(), u"Project unavailable."_s);
    // The one request is the status read. The project id is checked after it, so neither the board
    // nor the rooms are asked for.
    EXPECT_EQ(vudi.requests().size(), 1);
}

} // namespace BoardViewTestLocal
