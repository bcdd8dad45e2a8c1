/*
 * Checks the functions that turn a server answer about files, changes or diffs into rows and
 * sentences for the screen. They are called directly on records parsed from JSON text, with no
 * server or fixture object. Much of the input is incomplete on purpose, to fix what a missing or
 * mistyped field gives.
 */
#include "app/computers/VodaListing.h"
#include "tests/app/computers/ComputersFixture.h"

namespace VodaListingTestLocal {

TEST(VodaListingTest, EntriesKnowTheirPathAndWhetherTheyOpen)
{
    const Record answer = computer(R"({"kind": "dir", "entries": [
        {"name": "src", "type": "dir"}, {"name": "a.txt", "type": "file"},
        {"name": "latest", "type": "symlink"}, {"type": "file"}], "more": 3})");
    // All four entries become rows, even the last, which has no name. A directory and a file open;
    // a symlink does not.
    const QList<VodaListing::Entry> inApp = VodaListing::entries(u"app"_s, answer);
    ASSERT_EQ(inApp.size(), 4);
    EXPECT_EQ(inApp.at(0).path, u"app/src"_s);
    EXPECT_TRUE(inApp.at(0).opens());
    EXPECT_TRUE(inApp.at(1).opens());
    EXPECT_FALSE(inApp.at(2).opens());
    // At the root the path is the bare name, with no slash in front.
    EXPECT_EQ(VodaListing::entries(QString(), answer).at(0).path, u"src"_s);
    // The key passed in also serves as the noun of the sentence.
    EXPECT_EQ(VodaListing::omitted(answer, u"entries"_s), u"3 more entries omitted"_s);
    EXPECT_EQ(VodaListing::omitted(computer(R"({"more": 0})"), u"files"_s), std::nullopt);
    // The text "2" is not taken as a number, so nothing is reported as omitted.
    EXPECT_EQ(VodaListing::omitted(computer(R"({"more": "2"})"), u"files"_s), std::nullopt);
}

TEST(VodaListingTest, TheChangesStatusTakesTheFirstCaseThatApplies)
{
    const struct
    {
        const char* changes;
        std::optional<QString> status;
        // Entries without a path or a kind of change still count, hence 2 in the last row.
        qsizetype rows;
    } cases[] = {
        {"{}", u"No change information yet."_s, 0},
        {R"({"complete": true})", u"No changes reported."_s, 0},
        {R"({"complete": false, "files": [{"path": "a", "change": "modified"}]})",
         u"Partial coverage. Some changes may be missing."_s, 1},
        {R"({"files": []})", u"Partial coverage. Some changes may be missing."_s, 0},
        {R"({"complete": true, "files": [{"path": "a"}, {"change": "added"}]})", std::nullopt, 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.changes);
        const Record changes = computer(row.changes);
        EXPECT_EQ(VodaListing::changesStatus(changes), row.status);
        EXPECT_EQ(VodaListing::changed(changes).size(), row.rows);
    }
}

TEST(VodaListingTest, DiffLinesStartEachHunkWithItsHeader)
{
    const Record answer = computer(R"({"pages": 3, "hunks": [
        {"oldStart": 4, "newStart": 5, "lines": [" a", "-b", "+c"]},
        {"newStart": 20, "lines": ["+d"]}]})");
    // Each hunk gives one header and its lines, here 4 and 2. The second hunk has no old start and
    // shows 0. The header uses the minus sign U+2212, while removed lines keep their plain hyphen.
    EXPECT_EQ(VodaListing::diffLines(answer),
              (QStringList{u"@@ \u22124 +5 @@"_s, u" a"_s, u"-b"_s, u"+c"_s, u"@@ \u22120 +20 @@"_s,
                           u"+d"_s}));
    EXPECT_EQ(VodaListing::pages(answer), 3);
    EXPECT_TRUE(VodaListing::diffLines(computer("{}")).isEmpty());
    EXPECT_EQ(VodaListing::pages(computer("{}")), 0);
}

} // namespace VodaListingTestLocal
