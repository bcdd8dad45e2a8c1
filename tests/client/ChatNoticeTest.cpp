/*
 * Checks when a change between two records of a chat produces a notice for the user. Each table
 * row gives the earlier and the later record as JSON text, the selected chat and the quiet flag,
 * and the parameterised test passes them to ChatNotice::transition. A separate test fixes the
 * sentences behind the notices, their conversion back from text, and their use as keys in a set.
 */
#include "client/conversation/ChatNotice.h"
#include "tests/client/JsonFixture.h"

#include <QSet>
#include <gmock/gmock.h>

namespace {

struct TransitionCase
{
    // Becomes part of the generated test name, so it must be unique in the table and use letters,
    // digits and underscores, without spaces.
    const char* name;
    // No value means there is no earlier record. That yields no notice even when the new record
    // reports an error, as the first_record row shows.
    std::optional<const char*> from;
    const char* to;
    // Id of the chat on screen, if there is one. The on_screen row sets it to the changed chat's
    // own id, and the error then raises nothing.
    std::optional<QString> selected;
    bool quiet;
    // No value means that the transition must stay silent.
    std::optional<ChatNotice> notice;
};

class ChatNoticeTransition : public testing::TestWithParam<TransitionCase>
{};

TEST_P(ChatNoticeTransition, RaisesANoticeOnlyForAChangeThatWantsAttention)
{
    const TransitionCase& row = GetParam();
    // The conditional keeps a missing record as nullopt; parsing happens only when the row has
    // text for it.
    const std::optional<Record> from =
        row.from ? std::optional(jsonRecord(*row.from)) : std::nullopt;
    EXPECT_EQ(ChatNotice::transition(from, jsonRecord(row.to), row.selected, row.quiet),
              row.notice);
}

// Differs from the ids in the table, so a silent row that uses it cannot owe its silence to the
// chat being selected.
const QString other = QStringLiteral("other");

// The statuses do not follow one rule. Idle counts as complete only after running, so queued to
// idle and no status to idle are silent, whereas error is reported even from a record without a
// status. Needs_input is silent when it merely repeats. Statuses match by exact case, and both
// records must carry the same id. Managed or archived chats are silent, but an execution value
// that is not an object does not make a chat archived.
INSTANTIATE_TEST_SUITE_P(
    Table, ChatNoticeTransition,
    testing::Values(
        TransitionCase{"finished", R"({"id":"c","status":"running"})",
                       R"({"id":"c","status":"idle"})", other, false, ChatNotice::complete},
        TransitionCase{"queued_to_idle", R"({"id":"c","status":"queued"})",
                       R"({"id":"c","status":"idle"})", other, false, std::nullopt},
        TransitionCase{"no_status_to_idle", R"({"id":"c"})", R"({"id":"c","status":"idle"})",
                       std::nullopt, false, std::nullopt},
        TransitionCase{"needs_input", R"({"id":"c","status":"running"})",
                       R"({"id":"c","status":"needs_input"})", std::nullopt, false,
                       ChatNotice::waiting},
        TransitionCase{"still_needs_input", R"({"id":"c","status":"needs_input"})",
                       R"({"id":"c","status":"needs_input"})", other, false, std::nullopt},
        TransitionCase{"error", R"({"id":"c"})", R"({"id":"c","status":"error"})", other, false,
                       ChatNotice::failed},
        TransitionCase{"status_case", R"({"id":"c","status":"running"})",
                       R"({"id":"c","status":"Idle"})", other, false, std::nullopt},
        TransitionCase{"running", R"({"id":"c","status":"idle"})",
                       R"({"id":"c","status":"running"})", other, false, std::nullopt},
        TransitionCase{"on_screen", R"({"id":"c","status":"running"})",
                       R"({"id":"c","status":"error"})", QStringLiteral("c"), false, std::nullopt},
        TransitionCase{"quiet", R"({"id":"c","status":"running"})",
                       R"({"id":"c","status":"error"})", other, true, std::nullopt},
        TransitionCase{"first_record", std::nullopt, R"({"id":"c","status":"error"})", other, false,
                       std::nullopt},
        TransitionCase{"no_id", R"({"status":"running"})", R"({"status":"error"})", other, false,
                       std::nullopt},
        TransitionCase{"other_chat", R"({"id":"a","status":"running"})",
                       R"({"id":"b","status":"error"})", other, false, std::nullopt},
        TransitionCase{"agent_task", R"({"id":"c","status":"running"})",
                       R"({"id":"c","status":"error","agentTaskId":"t"})", other, false,
                       std::nullopt},
        TransitionCase{"research_run", R"({"id":"c","status":"running"})",
                       R"({"id":"c","status":"idle","researchRunId":"r"})", other, false,
                       std::nullopt},
        TransitionCase{
            "archived", R"({"id":"c","status":"running"})",
            R"({"id":"c","status":"idle","execution":{"archivedAt":"2024-05-01T00:00:00Z"}})",
            other, false, std::nullopt},
        TransitionCase{"execution_not_object", R"({"id":"c","status":"running"})",
                       R"({"id":"c","status":"idle","execution":"archived"})", other, false,
                       ChatNotice::complete}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChatNotice, RawValuesAreTheExactSentences)
{
    EXPECT_EQ(ChatNotice(ChatNotice::complete).rawValue(), QStringLiteral("A reply is ready."));
    EXPECT_EQ(ChatNotice(ChatNotice::waiting).rawValue(),
              QStringLiteral("A conversation needs your input."));
    EXPECT_EQ(ChatNotice(ChatNotice::failed).rawValue(),
              QStringLiteral("A conversation stopped with an error."));
    // Round trip: each sentence must convert back to the value it came from, so no two notices may
    // share a sentence.
    for (const auto value : {ChatNotice::complete, ChatNotice::waiting, ChatNotice::failed})
        EXPECT_EQ(ChatNotice::fromRawValue(ChatNotice(value).rawValue()), value);
    // Differs in the first letter's case alone, which must be enough to find no notice.
    EXPECT_FALSE(ChatNotice::fromRawValue(QStringLiteral("a reply is ready.")));
    EXPECT_FALSE(ChatNotice::fromRawValue(QString()));

    // Three entries with one repeated leave two, which needs the hash and the equality of
    // ChatNotice to agree.
    const QSet<ChatNotice> notices{ChatNotice::complete, ChatNotice::complete, ChatNotice::failed};
    EXPECT_EQ(notices.size(), 2);
}

} // namespace
