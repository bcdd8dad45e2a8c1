/*
 * Pins how Board turns the server's JSON into what the client shows: the path it is read from, its
 * columns, a line about the agents and the status of each item. It also pins the priority that
 * would bring an item to the front. The functions are called without a Board object and share no
 * state, so each test is a table of JSON literals and expected values. Malformed or missing fields
 * lead to a default or an empty result; only the path throws, when the project id is not a UUID.
 */
#include "client/actions/Board.h"
#include "client/api/VudiError.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

// "key:title:number,number" per section.
QStringList shape(const QList<Board::Section>& sections)
{
    QStringList result;
    for (const Board::Section& section : sections) {
        QStringList numbers;
        // An item without a readable number appears as -1, so it shows up in the comparison
        // instead of vanishing from the list.
        for (const Record& item : section.items)
            numbers.append(QString::number(item.number(QStringLiteral("number")).value_or(-1)));
        result.append(section.id + QLatin1Char(':') + section.title + QLatin1Char(':') +
                      numbers.join(QLatin1Char(',')));
    }
    return result;
}

TEST(BoardTest, ReadsTheBoardOfAProject)
{
    EXPECT_EQ(Board::path(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8")),
              QStringLiteral("/api/projects/6ba7b810-9dad-11d1-80b4-00c04fd430c8/work-items"));
    // The last id begins with a valid UUID, so it is refused only if the whole text is matched and
    // not just its start.
    for (const QString& id : {QString(), QStringLiteral("atlas"),
                              QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8/..")}) {
        try {
            Board::path(id);
            // Reached only if path() did not throw. The failure is recorded and the loop goes on
            // to the next id.
            ADD_FAILURE() << "accepted " << id.toStdString();
        } catch (const VudiError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Project unavailable."));
        }
    }
}

TEST(BoardTest, ShowsTheColumnsInTheirFixedOrder)
{
    // These five sections appear even with no items. Review is missing on purpose: it is shown,
    // before Done, only when it has items left to show.
    const QStringList empty{QStringLiteral("offered:Offered:"), QStringLiteral("queued:Queued:"),
                            QStringLiteral("working:Working:"),
                            QStringLiteral("needs_input:Needs input:"),
                            QStringLiteral("done:Done:")};
    struct Case
    {
        const char* name;
        const char* board;
        QStringList expected;
    };
    // Declined items are dropped before it is decided whether Review is empty, so a review holding
    // only number 5, declined, gives no section. When a column comes twice, the second entry is
    // ignored, not added: 2 is shown and 3 is not.
    const Case cases[] = {
        {"no columns", "{}", empty},
        {"columns that are not a list", R"({"columns": {"column": "done"}})", empty},
        {"every column, out of order, with declined items dropped",
         R"({"columns": [
               {"column": "done", "items": [{"number": 6, "state": "done"}]},
               {"column": "review", "items": [{"number": 5, "state": "review"}]},
               {"column": "offered", "items": [{"number": 1, "state": "proposed"},
                                               {"number": 9, "state": "declined"}]},
               {"column": "queued", "items": [{"number": 2}, {"number": 3}]},
               {"column": "needs_input", "items": [{"number": 4, "state": "needs_input"}]}]})",
         {QStringLiteral("offered:Offered:1"), QStringLiteral("queued:Queued:2,3"),
          QStringLiteral("working:Working:"), QStringLiteral("needs_input:Needs input:4"),
          QStringLiteral("review:Review:5"), QStringLiteral("done:Done:6")}},
        {"a review of declined items only",
         R"({"columns": [{"column": "review", "items": [{"number": 5, "state": "declined"}]}]})",
         empty},
        {"the first of two entries wins",
         R"({"columns": [{"column": "queued", "items": [{"number": 2}]},
                         {"column": "queued", "items": [{"number": 3}]}]})",
         {QStringLiteral("offered:Offered:"), QStringLiteral("queued:Queued:2"),
          QStringLiteral("working:Working:"), QStringLiteral("needs_input:Needs input:"),
          QStringLiteral("done:Done:")}},
        {"an unknown column is ignored",
         R"({"columns": [{"column": "archive", "items": [{"number": 7}]}]})", empty},
    };
    for (const Case& row : cases) {
        // Adds the row's name to a failure message, which would otherwise show only the two lists.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shape(Board::sections(record(row.board))), row.expected);
    }
}

TEST(BoardTest, SaysWhatTheAgentsAreDoing)
{
    // A part with no agents is left out together with its label, and the dot appears only between
    // two parts. A missing or empty name becomes "Agent". A number that is not a whole JSON number
    // becomes 0, so 5.5 and "6" both show as #0.
    const std::pair<const char*, QString> cases[] = {
        {"{}", QString()},
        {R"({"agents": {"working": [], "next": []}})", QString()},
        {R"({"agents": {"working": [{"profileName": "A", "number": 1},
                                    {"profileName": "B", "number": 2}]}})",
         QStringLiteral("Working: A on #1, B on #2")},
        {R"({"agents": {"working": [{"profileName": "A", "number": 1},
                                    {"profileName": "B", "number": 2}],
                        "next": [{"profileName": "C", "number": 3}]}})",
         QStringLiteral("Working: A on #1, B on #2 \u00B7 Next: C on #3")},
        {R"({"agents": {"next": [{"profileName": "C", "number": 3}]}})",
         QStringLiteral("Next: C on #3")},
        {R"({"agents": {"working": [{"number": 4}, {"profileName": "", "number": 5.5},
                                    {"profileName": "D", "number": "6"}]}})",
         QStringLiteral("Working: Agent on #4, Agent on #0, D on #0")},
    };
    for (const auto& [board, expected] : cases)
        EXPECT_EQ(Board::agents(record(board)), expected) << board;
}

TEST(BoardTest, TellsEachItemsStatus)
{
    // A reason has its underscores turned into spaces and keeps its case: "Rate_limit" becomes
    // "Rate limit". A state with no wording of its own is also put in title case, so
    // "PAUSED_by_owner" reads "Paused By Owner". "Unverified" needs a resultMessageId and a
    // `verified` that is not JSON true; without a result message, done is simply "Done".
    const std::pair<const char*, QString> cases[] = {
        {R"({"state": "proposed"})", QStringLiteral("Offered")},
        {R"({"state": "queued"})", QStringLiteral("Queued")},
        {R"({"state": "queued", "aheadName": "Fix login"})",
         QStringLiteral("Queued after Fix login")},
        {R"({"state": "next"})", QStringLiteral("Next")},
        {R"({"state": "working"})", QStringLiteral("Working")},
        {R"({"state": "waiting"})", QStringLiteral("Waiting")},
        {R"({"state": "waiting", "waitReason": "Rate_limit"})",
         QStringLiteral("Waiting \u00B7 Rate limit")},
        {R"({"state": "needs_input", "needs": "question"})", QStringLiteral("Needs an answer")},
        {R"({"state": "needs_input", "needs": "ask"})", QStringLiteral("Needs an answer")},
        {R"({"state": "needs_input", "needs": "write_approval"})",
         QStringLiteral("Wants to change files")},
        {R"({"state": "needs_input", "needs": "budget"})", QStringLiteral("Budget reached")},
        {R"({"state": "needs_input"})", QStringLiteral("Needs input")},
        {R"({"state": "review"})", QStringLiteral("Ready to check")},
        {R"({"state": "done"})", QStringLiteral("Done")},
        {R"({"state": "done", "resultMessageId": "m"})", QStringLiteral("Done \u00B7 unverified")},
        {R"({"state": "done", "resultMessageId": "m", "verified": true})", QStringLiteral("Done")},
        {R"({"state": "done", "resultMessageId": "m", "verified": "true"})",
         QStringLiteral("Done \u00B7 unverified")},
        {R"({"state": "failed"})", QStringLiteral("Failed")},
        {R"({"state": "failed", "reason": "budget_exceeded_twice"})",
         QStringLiteral("Failed \u00B7 budget exceeded twice")},
        {R"({"state": "cancelled"})", QStringLiteral("Stopped")},
        {R"({"state": "cancelled", "endedByName": "Ada"})", QStringLiteral("Stopped by Ada")},
        {R"({"state": "on_hold"})", QStringLiteral("On Hold")},
        {R"({"state": "PAUSED_by_owner"})", QStringLiteral("Paused By Owner")},
        {R"({"state": "declined"})", QStringLiteral("Declined")},
        {"{}", QString()},
    };
    for (const auto& [item, expected] : cases)
        EXPECT_EQ(Board::status(record(item)), expected) << item;
}

TEST(BoardTest, FindsThePriorityThatMovesAnItemToTheFront)
{
    // Two entries are there to be skipped. The priority of "d" is text and counts as none, and
    // "item" at 80 is the item being moved in several cases. For mode "build" that leaves 3 and 7,
    // so the front is 8, not 81 or 91.
    const char* const shown = R"({"items": [
        {"id": "a", "mode": "build", "priority": 3},
        {"id": "b", "mode": "build", "priority": 7},
        {"id": "c", "mode": "review", "priority": 50},
        {"id": "d", "mode": "build", "priority": "90"},
        {"id": "item", "mode": "build", "priority": 80}]})";
    // Uses the shared list unless a case brings its own.
    const auto front = [&](const char* item, const char* list = nullptr) {
        return Board::front(record(item),
                            record(list ? list : shown).records(QStringLiteral("items")));
    };
    struct Case
    {
        const char* name;
        // Filled in while the array is built, so front() has run for all rows before the loop
        // compares the first one.
        std::optional<qint64> actual;
        std::optional<qint64> expected;
    };
    // The result is the highest priority among other items of the same mode plus one, or nothing
    // if the item is already above it, has no competitor with a priority, or would have to pass
    // 100. Being level is not ahead: 7 against 7 gives 8. The item's own priority comes from the
    // first argument, and entries with its id are ignored: with copies at 9 and 4 and a rival at
    // 3, the answer is 4. A missing priority acts like 0, which is already ahead of -3, while -5
    // is not and gets -2.
    const Case cases[] = {
        {"behind the highest of its mode",
         front(R"({"id": "item", "mode": "build", "priority": 5})"), 8},
        {"level with the highest", front(R"({"id": "item", "mode": "build", "priority": 7})"), 8},
        {"ahead already", front(R"({"id": "item", "mode": "build", "priority": 9})"), std::nullopt},
        {"without a priority", front(R"({"id": "item", "mode": "build"})"), 8},
        {"another mode", front(R"({"id": "x", "mode": "review", "priority": 1})"), 51},
        {"no mode competes with no mode",
         front(R"({"id": "x"})", R"({"items": [{"id": "y", "priority": 4}]})"), 5},
        {"no competitor with a priority",
         front(R"({"id": "x", "mode": "build"})", R"({"items": [{"id": "y", "mode": "build"}]})"),
         std::nullopt},
        {"only itself",
         front(R"({"id": "a", "mode": "build", "priority": 1})",
               R"({"items": [{"id": "a", "mode": "build", "priority": 3}]})"),
         std::nullopt},
        {"competitors at 100",
         front(R"({"id": "x", "mode": "build", "priority": 1})",
               R"({"items": [{"id": "y", "mode": "build", "priority": 100}]})"),
         std::nullopt},
        {"a competitor at 99 gives 100",
         front(R"({"id": "x", "mode": "build", "priority": 1})",
               R"({"items": [{"id": "y", "mode": "build", "priority": 99}]})"),
         100},
        {"negative competitors and no priority",
         front(R"({"id": "x", "mode": "build"})",
               R"({"items": [{"id": "y", "mode": "build", "priority": -3}]})"),
         std::nullopt},
        {"its own copies never compete",
         front(R"({"id": "a", "mode": "build", "priority": 1})",
               R"({"items": [{"id": "a", "mode": "build", "priority": 9},
                             {"id": "a", "mode": "build", "priority": 4},
                             {"id": "b", "mode": "build", "priority": 3}]})"),
         4},
        {"level with another at the highest",
         front(R"({"id": "a", "mode": "build", "priority": 2})",
               R"({"items": [{"id": "a", "mode": "build", "priority": 5},
                             {"id": "b", "mode": "build", "priority": 5}]})"),
         6},
        {"negative competitors and a lower priority",
         front(R"({"id": "x", "mode": "build", "priority": -5})",
               R"({"items": [{"id": "y", "mode": "build", "priority": -3}]})"),
         -2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

} // namespace
