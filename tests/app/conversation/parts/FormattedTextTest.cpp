/*
 * Checks how FormattedText::segments cuts a message into numbered runs of prose and code at triple
 * backticks. Each table row pairs a text with the segments expected from it, and one parameterized
 * test compares the count and then the segments in order. Numbers follow the place around the
 * fences, not the place in the list: prose before the first fence is 0, the first block 1, the
 * prose after it 2. A text that opens with a fence therefore starts at 1.
 */
#include "app/conversation/posts/FormattedText.h"

#include <gtest/gtest.h>
#include <ostream>

namespace FormattedText {

// GoogleTest finds this through the namespace of its argument, so it has to stand in FormattedText
// and not in the unnamed namespace below. A mismatch then reads like: code 1 "ls -la".
void PrintTo(const Segment& segment, std::ostream* out)
{
    *out << (segment.code ? "code " : "prose ") << segment.number << " \""
         << segment.text.toStdString() << "\"";
}

} // namespace FormattedText

namespace {

using Segment = FormattedText::Segment;

struct Case
{
    const char* name;
    QString text;
    QList<Segment> expected;
};

void PrintTo(const Case& row, std::ostream* out)
{
    *out << row.name;
}

Segment prose(int number, const char* text)
{
    return {number, false, QString::fromUtf8(text)};
}

Segment code(int number, const char* text)
{
    return {number, true, QString::fromUtf8(text)};
}

class FormattedTextTest : public testing::TestWithParam<Case>
{};

} // namespace

TEST_P(FormattedTextTest, CutsProseAndCode)
{
    const Case& row = GetParam();
    const QList<Segment> segments = FormattedText::segments(row.text);
    // The loop reads both lists with one index, so a differing count must end the test here,
    // before at() goes past the shorter list.
    ASSERT_EQ(segments.size(), row.expected.size());
    for (qsizetype i = 0; i < segments.size(); ++i)
        EXPECT_EQ(segments.at(i), row.expected.at(i));
}

// In "a```c\n1```b```\n2```" the first block's opening line "c" is a tag and is dropped, leaving
// "1"; the second block's opening line is empty and goes too, leaving "2". With no line break
// inside the fence there is no tag, so "```python```" keeps "python" as code.
INSTANTIATE_TEST_SUITE_P(
    Texts, FormattedTextTest,
    testing::Values(
        Case{"plain_prose", QStringLiteral("Hello there"), {prose(0, "Hello there")}},
        Case{"empty", QString(), {}},
        Case{"tagged_fence_between_prose",
             QStringLiteral("Run this:\n```swift\nprint(1)\n```\nDone."),
             {prose(0, "Run this:"), code(1, "print(1)"), prose(2, "Done.")}},
        Case{"fence_mid_sentence",
             QStringLiteral("Use ```ls -la``` here"),
             {prose(0, "Use "), code(1, "ls -la"), prose(2, " here")}},
        Case{"unclosed_tagged_fence",
             QStringLiteral("Start\n```python\na = 1\nb = 2\n"),
             {prose(0, "Start"), code(1, "a = 1\nb = 2")}},
        Case{"six_backticks", QStringLiteral("``````"), {code(1, "")}},
        Case{"untagged_block_keeps_every_line",
             QStringLiteral("```\nfirst\nsecond\n```"),
             {code(1, "first\nsecond")}},
        Case{"untagged_one_line_block", QStringLiteral("```\nonly\n```"), {code(1, "only")}},
        Case{"untagged_block_with_crlf",
             QStringLiteral("```\r\nfirst\r\nsecond\r\n```"),
             {code(1, "first\r\nsecond")}},
        Case{"tag_with_crlf", QStringLiteral("```sh\r\nls\r\n```"), {code(1, "ls")}},
        Case{"tag_only_block", QStringLiteral("```python```"), {code(1, "python")}},
        Case{"four_backticks_leave_one", QStringLiteral("````x\ny\n```"), {code(1, "y")}},
        Case{"spaces_at_the_ends_stay",
             QStringLiteral("\n  indented prose\t\n```\n    code\n```"),
             {prose(0, "  indented prose\t"), code(1, "    code")}},
        Case{"unicode_line_separators_are_trimmed",
             QString::fromUtf8("\u2028Hi\u2029\u0085"),
             {prose(0, "Hi")}},
        Case{"prose_only_line_breaks_is_not_drawn",
             QStringLiteral("\n\n```\nx\n```\n\n"),
             {code(1, "x")}},
        Case{"two_blocks",
             QStringLiteral("a```c\n1```b```\n2```"),
             {prose(0, "a"), code(1, "1"), prose(2, "b"), code(3, "2")}}));
