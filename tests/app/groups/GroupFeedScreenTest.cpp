/*
 * Tests how a GroupConversation loads a room and its messages and keeps them current. A refresh
 * reads the room and its newest page, accepts them together or not at all, and merges the page
 * into the feed. A later refresh or an action voids the refreshes still in flight, and the poll
 * loop runs only in an active window with no web page open. Delays run on a fake clock that the
 * tests advance by hand, while replies arrive through the event loop and need waitUntil(). Held
 * replies fix the order of overlapping requests.
 */
#include "client/async/TaskSlot.h"
#include "client/async/Wakeup.h"
#include "tests/app/groups/GroupsFixture.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>

namespace GroupFeedScreenTestLocal {

using namespace std::chrono_literals;

// Has no conversation of its own: each test makes one after preparing the answers it needs first,
// and the tests that loop over rows get a fresh feed for each row.
class GroupFeedScreenTest : public GroupsFixture
{
protected:
    // Shown in an active window: the poll loop runs.
    void activate(GroupConversation& conversation)
    {
        conversation.setShown(true);
        conversation.setWindowActive(true);
    }

    // A refresh reads the room once, so this serves as the number of refreshes that reached the
    // server.
    int roomReads() const { return count("GET", base()); }
};

TEST_F(GroupFeedScreenTest, AnIdThatIsNoUuidIsRefusedOnEveryPollWithoutARequest)
{
    // The id is refused locally, so no reply has to be awaited and the clock can be advanced at
    // once. The loop keeps going after each refusal.
    auto conversation = makeConversation(u"general"_s);
    activate(*conversation);
    EXPECT_EQ(conversation->problem(), u"Invalid group chat."_s);
    clock.advance(5s);
    clock.advance(5s);
    EXPECT_EQ(conversation->problem(), u"Invalid group chat."_s);
    // Exactly one delay is pending after three polls, so the polls do not pile up.
    EXPECT_EQ(clock.pendingDelays(), QList<std::chrono::milliseconds>{5s});
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(GroupFeedScreenTest, LoadsTheRoomItsNewestPageAndTheLevelOnce)
{
    auto conversation = makeConversation();
    awaitTask(conversation->refresh(false));
    awaitTask(conversation->refresh(false));
    EXPECT_EQ(conversation->title(), u"design-review"_s);
    EXPECT_EQ(seqs(*conversation), (QList<qint64>{1, 2}));
    EXPECT_EQ(conversation->latest(), messageId(2));
    EXPECT_EQ(conversation->level(), u"all"_s);
    // The second refresh reads the room and the page again, but not the level.
    EXPECT_EQ(count("GET", base() + u"/prefs"_s), 1);
    // The newest page is asked for without parameters; a before parameter is what selects earlier
    // messages.
    EXPECT_TRUE(vudi.requestsTo(base() + u"/messages"_s).first().query.isEmpty());
    EXPECT_FALSE(conversation->problem());
}

TEST_F(GroupFeedScreenTest, ARoomAnswerOfAnotherRoomOrProjectKeepsWhatIsShown)
{
    // The answer must match both the expected room and the expected project, and a project that is
    // null counts as a mismatch.
    const struct
    {
        const char* name;
        QJsonObject room;
    } cases[] = {
        {"another room", roomFields({{u"id"_s, threadId}})},
        {"another project", roomFields({{u"projectId"_s, threadId}})},
        {"no project", roomFields({{u"projectId"_s, QJsonValue()}})},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        answerRoom(roomFields());
        answerPage(page({messageFields(1)}));
        auto conversation = makeConversation();
        awaitTask(conversation->refresh(false));
        answerRoom(row.room);
        // The new page holds two messages, so a feed that still shows seq 1 alone proves that the
        // page was not taken either.
        answerPage(page({messageFields(1), messageFields(2)}));
        awaitTask(conversation->refresh(false));
        EXPECT_EQ(conversation->problem(), u"Group unavailable."_s);
        EXPECT_EQ(seqs(*conversation), QList<qint64>{1});
        EXPECT_EQ(conversation->room().id(), roomId);
    }
    // These mismatches show in problem() but are not reported, unlike a room that is gone.
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(GroupFeedScreenTest, TheRoomIsReplacedOnlyWithAnAcceptedPage)
{
    auto conversation = makeConversation();
    awaitTask(conversation->refresh(false));
    answerRoom(roomFields({{u"title"_s, u"renamed"_s}}));
    // One message of another room makes the whole page unacceptable. The renamed room is valid by
    // itself, but is dropped with the page, so that title and messages always come from the same
    // refresh.
    QJsonObject foreign = messageFields(3);
    foreign.insert(u"roomId"_s, threadId);
    answerPage(page({foreign}));
    awaitTask(conversation->refresh(false));
    EXPECT_EQ(conversation->problem(), u"Reload the group conversation."_s);
    EXPECT_EQ(conversation->title(), u"design-review"_s);
    EXPECT_EQ(seqs(*conversation), (QList<qint64>{1, 2}));
}

TEST_F(GroupFeedScreenTest, NewerPagesMergeInPlaceAndAGapStartsTheFeedOver)
{
    // Seqs 1 and 2 are loaded first. A page starting at 3 follows on directly and gives 1 to 4,
    // with hasBefore still false from the older page. A page starting at 4 leaves 3 unknown, so
    // the feed restarts with 4 and 5 and takes hasBefore from the new page.
    const struct
    {
        const char* name;
        int first;
        QList<qint64> shown;
        bool hasBefore;
    } cases[] = {
        {"adjacent page merges", 3, {1, 2, 3, 4}, false},
        {"a gap drops the loaded messages", 4, {4, 5}, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        answerPage(page({messageFields(1), messageFields(2)}));
        auto conversation = makeConversation();
        awaitTask(conversation->refresh(false));
        answerPage(page({messageFields(row.first), messageFields(row.first + 1)}, true));
        awaitTask(conversation->refresh(false));
        EXPECT_EQ(seqs(*conversation), row.shown);
        EXPECT_EQ(conversation->feed().hasBefore(), row.hasBefore);
    }
}

TEST_F(GroupFeedScreenTest, AnEditedMessageIsReplacedWithoutADuplicate)
{
    auto conversation = makeConversation();
    awaitTask(conversation->refresh(false));
    // Seq 2 is in both pages: the newer copy replaces the loaded one in its place, 3 is appended,
    // and 1 stays although this page lacks it.
    answerPage(page({messageFields(2, u"Corrected"_s), messageFields(3)}));
    awaitTask(conversation->refresh(false));
    ASSERT_EQ(seqs(*conversation), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(conversation->feed().messages()[1].text(u"body"_s), u"Corrected"_s);
}

TEST_F(GroupFeedScreenTest, OnlyTheLastStartedRefreshApplies)
{
    auto conversation = makeConversation();
    // Numbers the page requests, and the reply to request n carries seq n. The feed therefore
    // tells which refresh was applied; only the first reply is held back.
    int served = 0;
    vudi.on("GET", base() + u"/messages"_s, [&served](const FakeRequest&) {
        ++served;
        const FakeReply reply = FakeReply::json(200, page({messageFields(served)}));
        return served == 1 ? reply.held() : reply;
    });
    bool finished = false;
    // Kept in a named variable because a coroutine lambda reaches its captures through the lambda
    // object, which must live until the coroutine ends.
    const auto first = [&]() -> QCoro::Task<void> {
        co_await conversation->refresh(false);
        finished = true;
    };
    runDetached(first(), u"first"_s);
    // The first request must be waiting at the server before the second refresh starts, or the
    // order would not be certain.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    awaitTask(conversation->refresh(false));
    EXPECT_EQ(seqs(*conversation), QList<qint64>{2});
    // The late reply with seq 1 now arrives and must be ignored, leaving seq 2.
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(seqs(*conversation), QList<qint64>{2});
}

TEST_F(GroupFeedScreenTest, AnActionDiscardsTheRefreshesInFlight)
{
    auto conversation = makeConversation();
    vudi.on("GET", base() + u"/messages"_s, FakeReply::json(200, page({messageFields(1)})).held());
    bool finished = false;
    const auto refreshing = [&]() -> QCoro::Task<void> {
        co_await conversation->refresh(false);
        finished = true;
    };
    runDetached(refreshing(), u"poll"_s);
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // An action that does nothing is enough: starting it voids the refresh in flight. perform()
    // does not reload by itself here, so the feed and the room stay empty when the held page
    // arrives.
    awaitTask(conversation->perform([]() -> QCoro::Task<void> { co_return; }));
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(conversation->feed().messages().isEmpty());
    EXPECT_TRUE(conversation->room().isEmpty());
    EXPECT_EQ(count("GET", base() + u"/prefs"_s), 0);
}

TEST_F(GroupFeedScreenTest, AGoneRoomEmptiesTheScreenAndIsReported)
{
    // With 401, 403 and 404 the room can no longer be read, so its content is removed and the loss
    // is reported. After 500 or 409 the loaded content stays and just problem() is set.
    const struct
    {
        int status;
        bool emptied;
    } cases[] = {{401, true}, {403, true}, {404, true}, {500, false}, {409, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.status);
        // The list belongs to the fixture and would otherwise carry reports over from the row
        // before.
        reported.clear();
        answerRoom(roomFields());
        auto conversation = makeConversation();
        awaitTask(conversation->refresh(false));
        vudi.on("GET", base(), FakeReply::error(row.status, u"No such group."_s, u"gone"_s));
        awaitTask(conversation->refresh(false));
        EXPECT_EQ(conversation->problem(), u"No such group."_s);
        EXPECT_EQ(conversation->room().isEmpty(), row.emptied);
        EXPECT_EQ(conversation->feed().messages().isEmpty(), row.emptied);
        EXPECT_EQ(reported, row.emptied ? QStringList{u"No such group."_s} : QStringList{});
    }
}

TEST_F(GroupFeedScreenTest, TheNewestPageAsItWasStillTakesTheRoomAndRefillsAnEmptiedFeed)
{
    auto conversation = makeConversation();
    awaitTask(conversation->refresh(false));
    int changes = 0;
    QObject::connect(conversation.get(), &GroupConversation::feedChanged, [&] { ++changes; });
    // Neither the room nor the page has changed, so no feedChanged is emitted.
    awaitTask(conversation->refresh(false));
    EXPECT_EQ(changes, 0);

    // Only the title changes while the page stays the same. An unchanged page must not keep the
    // new room from being taken.
    answerRoom(roomFields({{u"title"_s, u"renamed"_s}}));
    awaitTask(conversation->refresh(false));
    EXPECT_EQ(conversation->title(), u"renamed"_s);
    EXPECT_EQ(changes, 1);

    // The feed an older page changed, and the one a gone room emptied, take the same page again.
    answerPage(page({messageFields(1)}, true));
    // The earlier page answers that more lies before it. The next refresh brings the same newest
    // page as before, and it has to be applied again for hasBefore to return to false.
    awaitTask(conversation->refresh(true));
    answerPage(page({messageFields(1), messageFields(2)}));
    awaitTask(conversation->refresh(false));
    EXPECT_FALSE(conversation->feed().hasBefore());
    vudi.on("GET", base(), FakeReply::error(404, u"No such group."_s, u"gone"_s));
    awaitTask(conversation->refresh(false));
    ASSERT_TRUE(conversation->feed().messages().isEmpty());
    answerRoom(roomFields());
    // The page equals the last one taken, but the feed was emptied in between. Skipping it as
    // unchanged would leave the screen empty.
    awaitTask(conversation->refresh(false));
    EXPECT_EQ(seqs(*conversation), (QList<qint64>{1, 2}));
    EXPECT_EQ(conversation->title(), u"design-review"_s);
}

TEST_F(GroupFeedScreenTest, PollsAtOnceThenFiveSecondsAfterEachRefreshWhileActive)
{
    auto conversation = makeConversation();
    activate(*conversation);
    // The delay starts only after a refresh has ended, so a pending delay also shows that the
    // first poll is complete.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().size() == 1; }));
    EXPECT_EQ(roomReads(), 1);
    // 4999 ms are one short of the interval; the next millisecond makes the poll due.
    clock.advance(4999ms);
    EXPECT_EQ(roomReads(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return roomReads() == 2 && clock.pendingDelays().size() == 1; }));

    // While the web page is open nothing polls; closing it refreshes at once.
    conversation->setPageOpen(true);
    // Opening the page cancels the delay that was already running. The 20 s that follow would
    // otherwise be time for several polls.
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    clock.advance(20s);
    EXPECT_EQ(roomReads(), 2);
    conversation->setPageOpen(false);
    ASSERT_TRUE(waitUntil([&] { return roomReads() == 3 && clock.pendingDelays().size() == 1; }));

    // Nor in an inactive window.
    conversation->setWindowActive(false);
    clock.advance(20s);
    EXPECT_EQ(roomReads(), 3);
    conversation->setWindowActive(true);
    ASSERT_TRUE(waitUntil([&] { return roomReads() == 4; }));
}

TEST_F(GroupFeedScreenTest, APollDuringAnActionSkipsItsRefresh)
{
    auto conversation = makeConversation();
    activate(*conversation);
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().size() == 1; }));
    // Shared by the test and the action. The action stays suspended in wait(), and the
    // conversation busy, until fire() is called.
    auto release = std::make_shared<Wakeup>();
    runDetached(
        conversation->perform([release]() -> QCoro::Task<void> { co_await release->wait(); }),
        u"held action"_s);
    ASSERT_TRUE(conversation->busy());
    // The poll falls due during the action, reads nothing and sets up its next delay. The wait
    // looks for that delay, and the room count stays at 1.
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().size() == 1; }));
    EXPECT_EQ(roomReads(), 1);
    release->fire();
    ASSERT_TRUE(waitUntil([&] { return !conversation->busy(); }));
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return roomReads() == 2; }));
}

TEST_F(GroupFeedScreenTest, AFailedPollKeepsItsProblemUntilTheNextActionStarts)
{
    auto conversation = makeConversation();
    vudi.on("GET", base(), FakeReply::error(500, u"Server busy."_s, u"busy"_s));
    awaitTask(conversation->refresh(false));
    answerRoom(roomFields());
    // This refresh succeeds and fills the feed, yet leaves the earlier problem in place. Otherwise
    // the next good poll would take the message away after a few seconds.
    awaitTask(conversation->refresh(false));
    EXPECT_EQ(conversation->problem(), u"Server busy."_s);
    EXPECT_EQ(seqs(*conversation), (QList<qint64>{1, 2}));
    awaitTask(conversation->perform([]() -> QCoro::Task<void> { co_return; }));
    EXPECT_FALSE(conversation->problem());
}

TEST_F(GroupFeedScreenTest, EarlierMessagesAskBeforeTheOldestLoadedSeq)
{
    // With 7 and 8 loaded the request asks for messages before 7. An empty feed has no oldest seq,
    // and the request then asks before 1.
    const struct
    {
        const char* name;
        QList<QJsonObject> loaded;
        QString before;
    } cases[] = {
        {"loaded from seq 7", {messageFields(7), messageFields(8)}, u"7"_s},
        {"nothing loaded", {}, u"1"_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        answerPage(page(row.loaded, true));
        auto conversation = makeConversation();
        awaitTask(conversation->refresh(false));
        answerPage(page({messageFields(5), messageFields(6)}, false));
        const qsizetype pagesBefore = vudi.requestsTo(base() + u"/messages"_s).size();
        conversation->loadEarlier();
        // Following ends at the call itself, before the earlier page has arrived.
        EXPECT_FALSE(conversation->follow());
        // Waits for the merged feed as well as for the request: two loaded messages and two
        // earlier ones give 4, an empty feed gives 2.
        ASSERT_TRUE(waitUntil([&] {
            return vudi.requestsTo(base() + u"/messages"_s).size() == pagesBefore + 1 &&
                   conversation->feed().messages().size() == row.loaded.size() + 2;
        }));
        EXPECT_EQ(vudi.requestsTo(base() + u"/messages"_s).last().query,
                  (QMap<QString, QString>{{u"before"_s, row.before}}));
        EXPECT_FALSE(conversation->feed().hasBefore());
    }
}

TEST_F(GroupFeedScreenTest, MarkAsReadSendsTheLastSeqOnlyWhenAsked)
{
    // With 1 as the last argument of page(), below the last seq 2, the room can be marked as read;
    // with 2 further down it no longer can.
    answerPage(page({messageFields(1), messageFields(2)}, false, 1));
    vudi.on("PUT", base() + u"/read"_s, FakeReply::json(200, QJsonObject{}));
    auto conversation = makeConversation();
    activate(*conversation);
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().size() == 1; }));
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return roomReads() == 2; }));
    // Two polls have shown the messages by now, and neither has marked them as read.
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(conversation->canMarkRead());

    // Set before marking() so that a reload after the PUT already finds seq 2 as read.
    answerPage(page({messageFields(1), messageFields(2)}, false, 2));
    awaitTask(conversation->marking());
    EXPECT_EQ(writes(), QStringList{u"PUT "_s + base() + u"/read"_s});
    EXPECT_EQ(body(vudi.requestsTo(base() + u"/read"_s).first()), (QJsonObject{{u"seq"_s, 2}}));
    EXPECT_FALSE(conversation->canMarkRead());
}

} // namespace GroupFeedScreenTestLocal
