/*
 * Checks how a raw message record becomes a Post: its id, text, failure flag, photos and visual
 * blocks. Most tests run small JSON records through the constructor and read one result. The
 * records leave out fields or give them wrong types, so the tables also fix what a Post falls back
 * to. The last test covers the length limit on tool output.
 */
#include "client/conversation/Post.h"
#include "client/text/TextRules.h"
#include "tests/client/JsonFixture.h"

#include <QJsonObject>
#include <gmock/gmock.h>

namespace {

// Used in an id when the record has no usable timestamp or tool call id.
const QString fallback = QStringLiteral("F");

struct IdentityCase
{
    const char* message;
    QString id;
};

// An id is the role, a colon and the timestamp, so 1700000000123.0 gives the same id as the
// integer and 1.5 keeps its fraction. A timestamp that is a string or boolean counts as absent. A
// tool result goes by its call id instead, even when it has a timestamp, and an empty call id
// leads to "tool:F".
TEST(PostIdentity, FollowsRoleTimestampAndToolCall)
{
    const IdentityCase cases[] = {
        {R"({"role":"assistant","timestamp":1700000000123})",
         QStringLiteral("assistant:1700000000123")},
        {R"({"role":"user","timestamp":1700000000123.0})", QStringLiteral("user:1700000000123")},
        {R"({"role":"user","timestamp":1.5})", QStringLiteral("user:1.5")},
        {R"({"role":"user","timestamp":"1700000000123"})", QStringLiteral("user:F")},
        {R"({"role":"user","timestamp":true})", QStringLiteral("user:F")},
        {R"({"role":"user"})", QStringLiteral("user:F")},
        {R"({"timestamp":5})", QStringLiteral(":5")},
        {R"({"role":"toolResult","toolCallId":"call-1","timestamp":5})",
         QStringLiteral("tool:call-1")},
        {R"({"role":"toolResult","toolCallId":""})", QStringLiteral("tool:F")},
        {R"({"role":"toolResult"})", QStringLiteral("tool:F")},
    };
    for (const IdentityCase& row : cases)
        EXPECT_EQ(Post(jsonRecord(row.message), fallback).id(), row.id) << row.message;
}

struct TextCase
{
    const char* message;
    QString text;
};

// A bash record gives command, newline and output, and ignores its content. Other records join
// their text blocks and tool names with newlines; a text block without text still adds an empty
// line. If that leaves nothing, the summary is used, and then the error message. One array entry
// that isn't an object discards the whole content, so the row with "stray" ends up with "S" and
// not "x".
TEST(PostText, ComesFromContentBashOrSummary)
{
    const TextCase cases[] = {
        {R"({"role":"user","content":"plain words"})", QStringLiteral("plain words")},
        {R"({"role":"assistant","content":[{"type":"text","text":"a"},{"type":"text","text":"b"}]})",
         QStringLiteral("a\nb")},
        {R"({"role":"assistant","content":[{"type":"text"},{"type":"text","text":"b"}]})",
         QStringLiteral("\nb")},
        {R"({"role":"assistant","content":[{"type":"text","text":"Let me look."},{"type":"toolCall","name":"read"}]})",
         QStringLiteral("Let me look.\n\u203A read")},
        {R"({"role":"assistant","content":[{"type":"toolCall"}]})", QStringLiteral("\u203A Tool")},
        {R"({"role":"assistant","content":[{"type":"image","url":"u"},{"type":"thinking","thinking":"x"}]})",
         QString()},
        {R"({"role":"bashExecution","command":"ls"})", QStringLiteral("ls\n")},
        {R"({"role":"bashExecution","command":"ls","output":"a.txt","content":"ignored"})",
         QStringLiteral("ls\na.txt")},
        {R"({"role":"assistant","content":[],"summary":"Summed up","errorMessage":"boom"})",
         QStringLiteral("Summed up")},
        {R"({"role":"assistant","content":"","errorMessage":"boom"})", QStringLiteral("boom")},
        {R"({"role":"assistant","content":[{"type":"text","text":"x"},"stray"],"summary":"S"})",
         QStringLiteral("S")},
    };
    for (const TextCase& row : cases)
        EXPECT_EQ(Post(jsonRecord(row.message), fallback).text, row.text) << row.message;
}

// Either sign is enough, so an isError of false doesn't cancel a stopReason of "error". The number
// 1 isn't taken as true, and "Error" with a capital doesn't match.
TEST(PostFailure, ComesFromIsErrorOrStopReason)
{
    const std::pair<const char*, bool> cases[] = {
        {R"({"isError":true})", true},
        {R"({"isError":1})", false},
        {R"({"isError":false,"stopReason":"error"})", true},
        {R"({"stopReason":"Error"})", false},
        {R"({"stopReason":"stop"})", false},
    };
    for (const auto& [message, failed] : cases)
        EXPECT_EQ(Post(jsonRecord(message), fallback).failed, failed) << message;
}

TEST(PostContent, CollectsPhotosAndNonEmptyVisualBlocks)
{
    const Post post(jsonRecord(R"({
        "role": "assistant", "timestamp": 7,
        "content": [
            {"type": "image", "url": "https://example.test/a.png", "data": "AAAA"},
            {"type": "image", "data": "BBBB"},
            {"type": "image"},
            {"type": "toolCall", "id": "v1", "name": "show_ui", "arguments": {"blocks": [{"kind": "toggle"}]}},
            {"type": "toolCall", "id": "v2", "name": "show_ui", "arguments": {"blocks": []}},
            {"type": "toolCall", "name": "show_ui", "arguments": {"blocks": [{"kind": "select"}], "title": "T"}},
            {"type": "toolCall", "id": "r", "name": "read", "arguments": {"blocks": [1]}}
        ]})"),
                    fallback);
    // One entry per image: the url wins over the data, and an image with neither is skipped.
    EXPECT_EQ(post.photos,
              QStringList({QStringLiteral("https://example.test/a.png"), QStringLiteral("BBBB")}));
    // Runs parallel to visuals, so a call without an id adds an empty string to keep the positions
    // aligned. v2 is left out of both lists for its empty blocks, and "read" for its name.
    EXPECT_EQ(post.visualCalls, QStringList({QStringLiteral("v1"), QString()}));
    // Guards the access to index 1 below.
    ASSERT_EQ(post.visuals.size(), 2);
    EXPECT_EQ(post.visuals.at(1).text(QStringLiteral("title")), QStringLiteral("T"));
    // Every tool call gets its line, including the two that gave no visual, while images add none.
    EXPECT_EQ(post.text,
              QStringLiteral("\u203A show_ui\n\u203A show_ui\n\u203A show_ui\n\u203A read"));
}

TEST(PostText, OnlyToolOutputIsCutAtTwelveThousandCharacters)
{
    // Two UTF-16 units per character, so a cut by units would split a pair.
    QString long_;
    for (int i = 0; i < 20'000; ++i)
        long_ += QStringLiteral("\U0001F600");
    // The same content serves both roles, so the role alone decides whether it is cut.
    const QJsonObject base{{QStringLiteral("content"), long_}};

    QJsonObject tool = base;
    tool.insert(QStringLiteral("role"), QStringLiteral("toolResult"));
    tool.insert(QStringLiteral("toolName"), QStringLiteral("read"));
    const Post cut(Record(tool), fallback);
    EXPECT_EQ(TextRules::graphemeCount(cut.text), 12'000);
    // 12,000 characters of two units each make 24,000 units, out of the 40,000 put in.
    EXPECT_EQ(cut.text, long_.left(24'000));
    EXPECT_EQ(cut.tool, QStringLiteral("read"));

    QJsonObject assistant = base;
    assistant.insert(QStringLiteral("role"), QStringLiteral("assistant"));
    // An assistant's text of the same length stays whole.
    EXPECT_EQ(Post(Record(assistant), fallback).text, long_);
}

} // namespace
