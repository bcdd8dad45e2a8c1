/*
 * Checks which event sequence TaskRead::seen() reports as newly seen for a task, or that it
 * reports nothing. Each row pairs a task record with a list of events, both written as JSON text,
 * and the expected number. The rows pin one rule: take the last event's seq, cap it at the task's
 * lastSeq, and return it only if it exceeds seenSeq.
 */
#include "client/actions/TaskRead.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

QList<Record> events(std::initializer_list<const char*> texts)
{
    QList<Record> list;
    for (const char* text : texts)
        list.append(record(text));
    return list;
}

TEST(TaskReadTest, MarksUpToTheNewestEventTheTaskKnows)
{
    const struct
    {
        const char* name;
        const char* task;
        QList<Record> events;
        // No value means there is nothing to mark. With lastSeq 38 and a last event at 40 the cap
        // gives 38, while seenSeq 38 turns the same event into no value.
        std::optional<qint64> expected;
    } cases[] = {
        {"never beyond the task's last event", R"({"lastSeq": 38})",
         events({R"({"seq": 12})", R"({"seq": 40})"}), 38},
        {"already seen that far", R"({"lastSeq": 38, "seenSeq": 38})", events({R"({"seq": 40})"}),
         std::nullopt},
        {"seen less", R"({"lastSeq": 38, "seenSeq": 20})", events({R"({"seq": 30})"}), 30},
        {"seen beyond", R"({"lastSeq": 50, "seenSeq": 45})", events({R"({"seq": 30})"}),
         std::nullopt},
        {"no events", R"({"lastSeq": 38})", {}, std::nullopt},
        {"nothing to mark at 0", R"({"lastSeq": 0})", events({R"({"seq": 0})"}), std::nullopt},
        {"seen below 0 lets 0 through", R"({"lastSeq": 0, "seenSeq": -1})",
         events({R"({"seq": 0})"}), 0},
        {"only the last event counts", R"({"lastSeq": 90})",
         events({R"({"seq": 80})", R"({"seq": "81"})"}), std::nullopt},
        {"no last sequence on the task", R"({})", events({R"({"seq": 4})"}), std::nullopt},
        {"last sequence as text", R"({"lastSeq": "9"})", events({R"({"seq": 4})"}), std::nullopt},
        {"a seen sequence as text is no seen sequence", R"({"lastSeq": 9, "seenSeq": "9"})",
         events({R"({"seq": 9})"}), 9},
        {"fractional sequence", R"({"lastSeq": 9})", events({R"({"seq": 4.5})"}), std::nullopt},
    };
    // A missing or textual seenSeq acts as 0, which is why 0 itself passes only when seenSeq is
    // -1.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TaskRead::seen(record(row.task), row.events), row.expected);
    }
}

} // namespace
