/*
 * Feeds hand-built pages to a GroupFeed and checks what it then holds: the ordered messages, the
 * hasBefore flag and the read mark. Pages are made by message() and page(), go in through
 * receive() with a room id and a flag for an older page, and are read back through shown(),
 * hasBefore(), read() and message(). Most tests start from loaded(), whose last seq is 4, so their
 * expected lists depend on that state. One test with seeded random pages compares the feed with a
 * plain model of the merge rule after each page.
 */
#include "client/actions/GroupFeed.h"
#include "client/api/VudiError.h"
#include "tests/client/ChangeMatchers.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

// Has to stay a UUID, because receive() refuses a page when the room id it is given is not one.
const QString room = QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8");

// Pads `n` to twelve decimal digits, which keeps the id a well-formed UUID: 5 gives an id ending
// in 000000000005.
QString messageId(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// A message of the room; `n` makes its id, `text` tells copies of one id apart.
QJsonObject message(qint64 seq, int n, const QString& text = {})
{
    return QJsonObject{{QStringLiteral("id"), messageId(n)},
                       {QStringLiteral("roomId"), room},
                       {QStringLiteral("seq"), seq},
                       {QStringLiteral("body"), text}};
}

Record page(const QJsonArray& messages, const QJsonObject& extra = {})
{
    // The list goes in last, so a "messages" key in `extra` would be replaced by the argument.
    QJsonObject fields = extra;
    fields.insert(QStringLiteral("messages"), messages);
    return Record(fields);
}

// "seq:n" of every loaded message, in order.
QStringList shown(const GroupFeed& feed)
{
    // Only the last two digits of an id are read, so `n` must stay below 100 in tests that use
    // this: 105 would show as 5. The seq is dereferenced unchecked, which relies on the feed
    // refusing messages that have no whole seq.
    QStringList result;
    for (const Record& m : feed.messages())
        result.append(QStringLiteral("%1:%2")
                          .arg(*m.number(QStringLiteral("seq")))
                          .arg(m.id().right(2).toInt()));
    return result;
}

// The common starting point: seq 3 and 4, hasBefore true and read 5. Both values differ from those
// of a new feed (false and 0), so a test can tell "kept" from "reset".
GroupFeed loaded()
{
    GroupFeed feed;
    feed.receive(page({message(3, 3), message(4, 4)}, json(R"({"hasBefore": true, "read": 5})")),
                 room, false);
    return feed;
}

TEST(GroupFeedTest, ANewFeedIsEmpty)
{
    const GroupFeed feed;
    EXPECT_TRUE(feed.messages().isEmpty());
    EXPECT_FALSE(feed.hasBefore());
    EXPECT_EQ(feed.read(), 0);
}

// Each row breaks one rule of a page, and the feed must throw and keep its messages, flag and read
// mark. A good message in front of a bad one is not kept either, so the checks have to cover the
// whole page before anything is stored.
TEST(GroupFeedTest, APageThatIsNotTheRoomsIsRefusedWholeAndChangesNothing)
{
    QJsonObject otherRoom = message(5, 5);
    otherRoom.insert(QStringLiteral("roomId"),
                     QStringLiteral("7ba7b810-9dad-11d1-80b4-00c04fd430c8"));
    QJsonObject noRoom = message(5, 5);
    noRoom.remove(QStringLiteral("roomId"));
    QJsonObject badId = message(5, 5);
    badId.insert(QStringLiteral("id"), QStringLiteral("m-5"));
    // Puts any JSON value in place of the seq, so that wrong types can be tried as well as wrong
    // numbers.
    const auto withSeq = [](const QJsonValue& seq) {
        QJsonObject m = message(5, 5);
        m.insert(QStringLiteral("seq"), seq);
        return m;
    };
    QJsonObject noSeq = message(5, 5);
    noSeq.remove(QStringLiteral("seq"));

    struct Case
    {
        const char* name;
        Record page;
        QString room;
    };
    const QJsonObject good = message(5, 5);
    // The row without messages carries hasBefore false and read 9, both unlike the loaded feed's
    // true and 5. If either were stored before the refusal, the checks below would see it.
    const Case cases[] = {
        {"room id that is not a UUID", page({good}), QStringLiteral("room-1")},
        {"page without messages", Record(json(R"({"hasBefore": false, "read": 9})")), room},
        {"message of another room", page({good, otherRoom}), room},
        {"message without a room", page({noRoom}), room},
        {"message id that is not a UUID", page({badId}), room},
        {"seq 0", page({withSeq(0)}), room},
        {"negative seq", page({withSeq(-2)}), room},
        {"fractional seq", page({withSeq(5.5)}), room},
        {"seq as text", page({withSeq(QStringLiteral("5"))}), room},
        {"seq as a boolean", page({withSeq(true)}), room},
        {"no seq", page({noSeq}), room},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        GroupFeed feed = loaded();
        // Both directions run on the same feed. That works because the first refusal must leave it
        // unchanged, so the second starts from the same state.
        for (const bool older : {false, true}) {
            try {
                feed.receive(row.page, row.room, older);
                // This records the failure without leaving the test, so the state checks below
                // still run for an accepted page.
                ADD_FAILURE() << "page accepted";
            } catch (const VudiError& error) {
                EXPECT_EQ(error.message(), QStringLiteral("Reload the group conversation."));
                EXPECT_EQ(error.status(), 0);
            }
            EXPECT_EQ(shown(feed), QStringList({QStringLiteral("3:3"), QStringLiteral("4:4")}));
            EXPECT_TRUE(feed.hasBefore());
            EXPECT_EQ(feed.read(), 5);
        }
    }
}

// A "messages" key holding null counts as an empty page, while a missing key is refused. The rest
// of the page still applies: hasBefore turns false and read goes from 5 to 7, and the list stays
// since there is no first message that could show a gap.
TEST(GroupFeedTest, MessagesThatAreNotAListReadAsAnEmptyPage)
{
    GroupFeed feed = loaded();
    feed.receive(Record(json(R"({"messages": null, "hasBefore": false, "read": 7})")), room, false);
    EXPECT_EQ(shown(feed), QStringList({QStringLiteral("3:3"), QStringLiteral("4:4")}));
    EXPECT_FALSE(feed.hasBefore());
    EXPECT_EQ(feed.read(), 7);
}

// A newer page continues the list when its first seq is at most one past the last loaded seq. With
// 4 loaded last, a page starting at 5 is added and one starting at 4 overlaps, but one starting at
// 6 drops 3 and 4, since 5 may be missing.
TEST(GroupFeedTest, ANewerPageContinuesTheListOrStartsItOver)
{
    struct Case
    {
        const char* name;
        QJsonArray messages;
        QStringList expected;
    };
    // Once a page continues the list, its other messages are merged wherever they fall: with 5, 9,
    // 2 the 9 stays despite the hole after 5, and the 2 is sorted to the front. shown() prints no
    // text, so the overlap row only proves that 4 is not listed twice.
    const Case cases[] = {
        {"next seq follows",
         {message(5, 5), message(6, 6)},
         {QStringLiteral("3:3"), QStringLiteral("4:4"), QStringLiteral("5:5"),
          QStringLiteral("6:6")}},
        {"overlap merges",
         {message(4, 4, QStringLiteral("edited")), message(5, 5)},
         {QStringLiteral("3:3"), QStringLiteral("4:4"), QStringLiteral("5:5")}},
        {"a gap of one message starts over",
         {message(6, 6), message(7, 7)},
         {QStringLiteral("6:6"), QStringLiteral("7:7")}},
        // The server's first message decides, not the lowest seq of the page.
        {"the page's first message decides",
         {message(5, 5), message(9, 9), message(2, 2)},
         {QStringLiteral("2:2"), QStringLiteral("3:3"), QStringLiteral("4:4"),
          QStringLiteral("5:5"), QStringLiteral("9:9")}},
        {"an empty page keeps the list", {}, {QStringLiteral("3:3"), QStringLiteral("4:4")}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        GroupFeed feed = loaded();
        feed.receive(page(row.messages), room, false);
        EXPECT_EQ(shown(feed), row.expected);
    }
}

// The gap rule applies to newer pages only. Seq 40 after 4 would start the list over if `older`
// were false; here 3 and 4 stay, and the later page with seq 1 goes in front of them.
TEST(GroupFeedTest, AnOlderPageNeverStartsOver)
{
    GroupFeed feed = loaded();
    feed.receive(page({message(40, 40)}), room, true);
    EXPECT_EQ(shown(feed),
              QStringList({QStringLiteral("3:3"), QStringLiteral("4:4"), QStringLiteral("40:40")}));
    feed.receive(page({message(1, 1)}, json(R"({"hasBefore": false})")), room, true);
    EXPECT_EQ(shown(feed), QStringList({QStringLiteral("1:1"), QStringLiteral("3:3"),
                                        QStringLiteral("4:4"), QStringLiteral("40:40")}));
}

TEST(GroupFeedTest, APageReplacesTheCopiesItListsAndTheLaterCopyWins)
{
    GroupFeed feed = loaded();
    // Two copies of id 4 travel in one page, and the first carries a field the second lacks. The
    // second must replace it whole, so neither the text "first" nor deletedAt may be left over,
    // and the list still has two messages.
    QJsonObject deleted = message(4, 4, QStringLiteral("first"));
    deleted.insert(QStringLiteral("deletedAt"), QStringLiteral("2025-01-01T00:00:00Z"));
    feed.receive(page({deleted, message(4, 4, QStringLiteral("second"))}), room, true);

    ASSERT_EQ(feed.messages().size(), 2);
    EXPECT_EQ(feed.messages().at(0).text(QStringLiteral("body")), QString());
    EXPECT_EQ(feed.messages().at(1).text(QStringLiteral("body")), QStringLiteral("second"));
    EXPECT_EQ(feed.messages().at(1).text(QStringLiteral("deletedAt")), QString());
}

// Pages of every shape, older and newer, against the rule written out plainly: a newer page
// after a gap starts over, the page's copy of an id wins, the list is in "seq" order and every
// loaded id is found where it is.
TEST(GroupFeedTest, AnySequenceOfPagesKeepsTheListAndItsIdsAsTheRuleSays)
{
    // The fixed seed makes a failing round repeatable. The distribution's results are up to the
    // standard library, so another library may produce other pages from the same seed.
    std::mt19937 random(7);
    // Gives a number from 0 to n - 1, so `n` must be at least 1.
    const auto below = [&random](int n) {
        return int(std::uniform_int_distribution<int>(0, n - 1)(random));
    };
    // An id's place is its number, or now and then a later one its message moved to.
    const auto placeOf = [](int n, bool moved) {
        // Ids run from 1 to 70 (first is at most 60, plus up to 10), so moved places are 501 to
        // 570 and never meet an unmoved one. No two ids share a seq, which leaves one correct
        // order. Id 12, for example, is at 12 or at 512.
        return qint64(moved ? n + 500 : n);
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        GroupFeed feed;
        // The model: for each id, the seq and text of the copy that should be loaded.
        std::map<QString, std::pair<qint64, QString>> expected;
        for (int step = 0; step < 8; ++step) {
            const bool older = below(3) == 0;
            const int first = 1 + below(60);
            QJsonArray messages;
            for (int n = first, end = first + below(12); n < end; ++n) {
                // Leaving out about one message in five makes holes inside pages. A page can also
                // end up empty, which must never start the list over.
                if (below(5) == 0)
                    continue;
                const qint64 seq = placeOf(n, below(8) == 0);
                // The text names the round and step, so a stale copy from an earlier page can be
                // told from the one that should have won.
                messages.append(message(seq, n, QStringLiteral("%1.%2").arg(round).arg(step)));
            }
            // This has to run before the page is merged, because it compares the page with what
            // was held until now. With 20 as the highest seq, a first message at 21 continues and
            // one at 22 clears the model. After a message moved to 512, a page starting at 30
            // continues too.
            if (!older && !expected.empty() && !messages.isEmpty()) {
                qint64 last = 0;
                for (const auto& [id, held] : expected)
                    last = std::max(last, held.first);
                if (last + 1 < messages.first()[QStringLiteral("seq")].toInteger())
                    expected.clear();
            }
            for (const QJsonValue& value : std::as_const(messages)) {
                const QJsonObject m = value.toObject();
                // Assigning replaces seq and text together, so an id that moved leaves its old
                // place, and a later copy in the same page wins.
                expected[m[QStringLiteral("id")].toString()] = {
                    m[QStringLiteral("seq")].toInteger(), m[QStringLiteral("body")].toString()};
            }
            feed.receive(page(messages), room, older);

            // The map is ordered by id, while the feed is ordered by seq, so the model is sorted
            // again before comparing.
            std::vector<std::pair<qint64, QString>> order;
            for (const auto& [id, held] : expected)
                order.push_back({held.first, id});
            std::sort(order.begin(), order.end());
            // Stops the test on a wrong size, since the loop below indexes the feed by the model's
            // count.
            ASSERT_EQ(feed.messages().size(), qsizetype(order.size()));
            for (size_t i = 0; i < order.size(); ++i) {
                const Record& shown = feed.messages()[qsizetype(i)];
                EXPECT_EQ(shown.id(), order[i].second);
                EXPECT_EQ(shown.number(QStringLiteral("seq")), order[i].first);
                // Looking each id up again after every page catches an index that was not updated
                // when messages were inserted, moved or dropped.
                const std::optional<Record> found = feed.message(order[i].second);
                ASSERT_TRUE(found);
                EXPECT_EQ(found->text(QStringLiteral("body")), expected[order[i].second].second);
            }
            // No page ever contains id 999, so looking it up must find nothing.
            EXPECT_FALSE(feed.message(messageId(999)));
        }
    }
}

// An older page sets the flag as it says. A newer page's true counts only if the list was empty or
// started over: with 3 and 4 loaded, true on a page starting at 5 only tells of messages before 5,
// which the feed already knows more about. Anything else on a newer page, be it false, a missing
// key or the text "true", clears the flag.
TEST(GroupFeedTest, HasBeforeFollowsThePageUnlessTheListReachesFurther)
{
    struct Case
    {
        const char* name;
        bool startLoaded;
        bool startHasBefore;
        QJsonArray messages;
        const char* extra;
        bool older;
        bool expected;
    };
    const Case cases[] = {
        {"newer page true keeps a loaded list's false",
         true,
         false,
         {message(5, 5)},
         R"({"hasBefore": true})",
         false,
         false},
        {"newer page true keeps a loaded list's true",
         true,
         true,
         {message(5, 5)},
         R"({"hasBefore": true})",
         false,
         true},
        {"newer page false clears it",
         true,
         true,
         {message(5, 5)},
         R"({"hasBefore": false})",
         false,
         false},
        {"newer page without the key clears it", true, true, {message(5, 5)}, "{}", false, false},
        {"newer page with a text true clears it",
         true,
         true,
         {message(5, 5)},
         R"({"hasBefore": "true"})",
         false,
         false},
        {"newer page true on an empty feed",
         false,
         false,
         {message(5, 5)},
         R"({"hasBefore": true})",
         false,
         true},
        {"newer page true after starting over",
         true,
         false,
         {message(9, 9)},
         R"({"hasBefore": true})",
         false,
         true},
        {"older page true", true, false, {message(1, 1)}, R"({"hasBefore": true})", true, true},
        {"older page false", true, true, {message(1, 1)}, R"({"hasBefore": false})", true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        GroupFeed feed;
        // The first page lands on an empty feed, so its flag is taken as it is. A row that does
        // not start loaded must have startHasBefore false, as a new feed reports false and the
        // assertion below would stop the test.
        if (row.startLoaded)
            feed.receive(page({message(3, 3), message(4, 4)},
                              QJsonObject{{QStringLiteral("hasBefore"), row.startHasBefore}}),
                         room, false);
        ASSERT_EQ(feed.hasBefore(), row.startHasBefore);
        feed.receive(page(row.messages, json(row.extra)), room, row.older);
        EXPECT_EQ(feed.hasBefore(), row.expected);
    }
}

TEST(GroupFeedTest, ReadNeverGoesDown)
{
    GroupFeed feed = loaded();
    // The steps share one feed, so their order matters and each expected value is the highest mark
    // so far. The text "12" and the number 10.5 are both above 9, so they are ignored for not
    // being whole numbers, not for being too low.
    const std::pair<const char*, qint64> steps[] = {
        {R"({"read": 9})", 9},    {R"({"read": 2})", 9},    {"{}", 9},
        {R"({"read": "12"})", 9}, {R"({"read": 10.5})", 9}, {R"({"read": 12})", 12},
    };
    for (const auto& [extra, expected] : steps) {
        SCOPED_TRACE(extra);
        feed.receive(page({}, json(extra)), room, false);
        EXPECT_EQ(feed.read(), expected);
    }
}

} // namespace
