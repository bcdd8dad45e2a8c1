/*
 * Feeds diff text straight to Git::hunks, with no repository involved, and compares the JSON array
 * it gives with hunks built by diffHunk. A table covers the reading of headers and the choice of
 * lines, one test for each row, and a separate test covers the cutting of long lines.
 */
#include "host/files/Git.h"
#include "tests/host/files/DiffHunk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// A diff text and the hunks expected from it, in the order they stand in the text.
struct HunksRow
{
    const char* name;
    const char* text;
    QJsonArray expected;
};

// Makes GoogleTest print the row's name on failure, and must share a namespace with HunksRow to be
// found.
void PrintTo(const HunksRow& row, std::ostream* out)
{
    *out << row.name;
}

class GitHunks : public testing::TestWithParam<HunksRow>
{};

} // namespace

TEST_P(GitHunks, ParsesHeadersAndKeepsOnlyHunkLines)
{
    const HunksRow& row = GetParam();
    const QJsonArray parsed = Git::hunks(QString::fromUtf8(row.text));
    // Prints the parsed array as JSON on failure, since the row itself shows only its name.
    EXPECT_EQ(parsed, row.expected) << QJsonDocument(parsed).toJson().constData();
}

// A count left out is 1, so -3 reads as start 3, count 1; a start that is no number reads as 0.
// The counts also decide where a hunk ends: after -a and +b in a 1 and 1 hunk, the line "---
// stray" is no deletion. Counting is what keeps the next file's "---" and "+++" headers out. The
// no-newline marker uses up no count and is kept even after the last counted line.
INSTANTIATE_TEST_SUITE_P(
    Texts, GitHunks,
    testing::Values(
        HunksRow{"CountsDefaultToOne",
                 "@@ -3 +3,2 @@ context\n a\n+b\n",
                 {diffHunk(3, 1, 3, 2, {QStringLiteral(" a"), QStringLiteral("+b")})}},
        HunksRow{
            "NewFile", "@@ -0,0 +1 @@\n+only\n", {diffHunk(0, 0, 1, 1, {QStringLiteral("+only")})}},
        HunksRow{
            "FileHeadersBeforeTheFirstHunkAreDropped",
            "diff --git a/x b/x\nindex 1..2 100644\n--- a/x\n+++ b/x\n@@ -1 +1 @@\n-old\n+new\n",
            {diffHunk(1, 1, 1, 1, {QStringLiteral("-old"), QStringLiteral("+new")})}},
        HunksRow{
            "NoNewlineMarkerStays",
            "@@ -1 +1 @@\n-old\n\\ No newline at end of file\n+new\n"
            "\\ No newline at end of file\n",
            {diffHunk(1, 1, 1, 1,
                      {QStringLiteral("-old"), QStringLiteral("\\ No newline at end of file"),
                       QStringLiteral("+new"), QStringLiteral("\\ No newline at end of file")})}},
        HunksRow{"SpacesBetweenFieldsCountAsOne",
                 "@@   -2,0   +3,1   @@\n+x\n",
                 {diffHunk(2, 0, 3, 1, {QStringLiteral("+x")})}},
        HunksRow{"NonNumbersReadAsDefaults",
                 "@@ -a +b @@\n+x\n",
                 {diffHunk(0, 1, 0, 1, {QStringLiteral("+x")})}},
        HunksRow{"HeaderWithOneRangeGivesNoHunk",
                 "@@ -1\n+x\n@@ -1 +1 @@\n x\n",
                 {diffHunk(1, 1, 1, 1, {QStringLiteral(" x")})}},
        HunksRow{"BlankAndUnknownLinesAreIgnored",
                 "@@ -1,2 +1,2 @@\n a\n\n?odd\n b\n",
                 {diffHunk(1, 2, 1, 2, {QStringLiteral(" a"), QStringLiteral(" b")})}},
        HunksRow{"NextFilesHeaderNeverLandsInTheHunk",
                 "diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1 +1 @@\n-a\n+b\n"
                 "diff --git a/y b/y\nnew file mode 100644\n--- /dev/null\n+++ b/y\n"
                 "@@ -0,0 +1 @@\n+y\n",
                 {diffHunk(1, 1, 1, 1, {QStringLiteral("-a"), QStringLiteral("+b")}),
                  diffHunk(0, 0, 1, 1, {QStringLiteral("+y")})}},
        HunksRow{"AHunkEndsWhenItsCountsAreUsedUp",
                 "@@ -1 +1 @@\n-a\n+b\n--- stray\n+++ stray\n",
                 {diffHunk(1, 1, 1, 1, {QStringLiteral("-a"), QStringLiteral("+b")})}},
        HunksRow{"Nothing", "", {}}),
    [](const testing::TestParamInfo<HunksRow>& info) { return std::string(info.param.name); });

TEST(GitHunksLines, LongLinesAreCutToTheirFirst16384Characters)
{
    // 20,000 characters with the sign. The plus counts towards the limit, so 16,383 of the x
    // remain.
    const QString line = QLatin1Char('+') + QString(19'999, QLatin1Char('x'));
    const QJsonArray parsed =
        Git::hunks(QStringLiteral("@@ -0,0 +1 @@\n") + line + QLatin1Char('\n'));
    ASSERT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed[0][QStringLiteral("lines")][0].toString(), line.left(16384));

    // Characters, not UTF-16 units: a pair of surrogates is never split.
    QString wide = QStringLiteral("+");
    // 16,401 characters, but 32,801 UTF-16 units. The cut keeps the plus and 16,383 emoji, which
    // is 32,767 units; a limit on units would stop far earlier.
    for (int i = 0; i < 16'400; ++i)
        wide += QString::fromUcs4(U"\U0001F600", 1);
    // This text has no final newline, so the last line must be taken without one.
    const QString cut =
        Git::hunks(QStringLiteral("@@ -0,0 +1 @@\n") + wide)[0][QStringLiteral("lines")][0]
            .toString();
    EXPECT_EQ(cut.toUcs4().size(), 16384);
    // The length alone would not show a replaced or damaged character; being a prefix of the input
    // does.
    EXPECT_TRUE(wide.startsWith(cut));
}
