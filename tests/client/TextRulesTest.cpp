/*
 * Exercises the text helpers in TextRules: counting and cutting by grapheme cluster, trimming,
 * splitting into lines, capitalizing, folded search and UUID text. Most tests walk a table of
 * input and expected output. The grapheme table is shared by two parameterized tests, one for the
 * count and one for every prefix length, so a new row is checked both ways. Inputs are written
 * with escapes where the exact code points matter, since composed and decomposed forms look alike
 * on screen.
 */
#include "client/text/TextRules.h"

#include <QUuid>
#include <gmock/gmock.h>

namespace {

// The count is in clusters, not UTF-16 units: the two flags take eight units yet count 2, and the
// family emoji with its trailing x takes nine units and also counts 2.
struct GraphemeCase
{
    const char* name;
    QString text;
    qsizetype count;
};

// Characters as a person counts them: one per flag, family emoji, accented letter or Hangul
// syllable, whatever their UTF-16 length.
const GraphemeCase graphemeCases[] = {
    {"empty", QString(), 0},
    {"ascii", QStringLiteral("abc"), 3},
    {"crlf", QStringLiteral("a\r\nb"), 3},
    {"combining acute", QStringLiteral("e\u0301e\u0301"), 2},
    {"stacked marks", QStringLiteral("a\u0300\u0301\u0302b"), 2},
    {"astral emoji", QStringLiteral("\U0001F600\U0001F600"), 2},
    {"flags", QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"), 2},
    {"family", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467x"), 2},
    {"skin tone", QStringLiteral("\U0001F44D\U0001F3FD!"), 2},
    {"hangul jamo", QStringLiteral("\u1100\u1161\u11A8"), 1},
};

class GraphemeCounting : public testing::TestWithParam<GraphemeCase>
{};

TEST_P(GraphemeCounting, CountsUserPerceivedCharacters)
{
    EXPECT_EQ(TextRules::graphemeCount(GetParam().text), GetParam().count);
}

// Cuts each text at every length and checks that the cuts grow in step with the count, without
// splitting a cluster or a surrogate pair.
TEST_P(GraphemeCounting, PrefixesEndOnClusterBoundaries)
{
    const QString& text = GetParam().text;
    const qsizetype count = GetParam().count;
    QString previous;
    // Runs one past the cluster count to show that asking for too many clusters returns the whole
    // text. For "abc" it takes 0 to 4, and both 3 and 4 expect three clusters.
    for (qsizetype taken = 0; taken <= count + 1; ++taken) {
        const QString prefix = TextRules::graphemePrefix(text, taken);
        EXPECT_TRUE(text.startsWith(prefix));
        EXPECT_EQ(TextRules::graphemeCount(prefix), std::min(taken, count)) << taken;
        // back() needs a non-empty string, and taking 0 clusters gives an empty one.
        if (!prefix.isEmpty()) {
            EXPECT_FALSE(prefix.back().isHighSurrogate()) << taken;
        }
        // A longer cut may equal the one before it, as it does past the end, but it must not be
        // shorter.
        EXPECT_GE(prefix.size(), previous.size());
        previous = prefix;
    }
    EXPECT_EQ(TextRules::graphemePrefix(text, count), text);
}

// GoogleTest accepts only letters, digits and underscores in parameterized test names, and they
// must be unique. The spaces in a row's name are therefore replaced, so "skin tone" becomes
// "skin_tone"; other punctuation in a new name would not be handled.
INSTANTIATE_TEST_SUITE_P(Table, GraphemeCounting, testing::ValuesIn(graphemeCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(GraphemePrefix, KeepsWholeClustersAtTheCut)
{
    // The flag is two code points but one cluster, so three clusters are a, b and the whole flag.
    EXPECT_EQ(TextRules::graphemePrefix(QStringLiteral("ab\U0001F1E9\U0001F1EAcd"), 3),
              QStringLiteral("ab\U0001F1E9\U0001F1EA"));
    EXPECT_EQ(TextRules::graphemePrefix(QStringLiteral("e\u0301x"), 1), QStringLiteral("e\u0301"));
    EXPECT_EQ(TextRules::graphemePrefix(QStringLiteral("\U0001F600\U0001F601"), 1),
              QStringLiteral("\U0001F600"));
}

// One input with the results of both trims, so that each row shows where they agree and where they
// part.
struct TrimCase
{
    QString text;
    QString trimmed;
    QString trimmedSpacesAndTabs;
};

TEST(Trims, DifferInWhetherLineBreaksGo)
{
    // trimmed() removes line breaks along with other white space, while trimmedSpacesAndTabs()
    // stops at the first one. From " \na\r\n " the second removes only the outer spaces and leaves
    // "\na\r\n". The no-break space U+00A0 and em space U+2003 go in both, but U+2028 and U+0085
    // count as line breaks and stay in the second.
    const TrimCase cases[] = {
        {QStringLiteral("  a b  "), QStringLiteral("a b"), QStringLiteral("a b")},
        {QStringLiteral("\t a\t"), QStringLiteral("a"), QStringLiteral("a")},
        {QStringLiteral("\n a \n"), QStringLiteral("a"), QStringLiteral("\n a \n")},
        {QStringLiteral(" \na\r\n "), QStringLiteral("a"), QStringLiteral("\na\r\n")},
        {QStringLiteral("\u00A0a\u2003"), QStringLiteral("a"), QStringLiteral("a")},
        {QStringLiteral("\u2028a\u0085"), QStringLiteral("a"), QStringLiteral("\u2028a\u0085")},
        {QStringLiteral(" \n\t "), QString(), QStringLiteral("\n")},
        {QString(), QString(), QString()},
    };
    for (const TrimCase& row : cases) {
        EXPECT_EQ(TextRules::trimmed(row.text), row.trimmed) << row.text.toStdString();
        EXPECT_EQ(TextRules::trimmedSpacesAndTabs(row.text), row.trimmedSpacesAndTabs)
            << row.text.toStdString();
    }
}

TEST(Lines, SplitAtEveryLineBreakWithCarriageReturnAndLineFeedAsOne)
{
    // The number of lines is the number of breaks plus one, so empty text is one empty line and a
    // trailing break adds another. Only a carriage return directly followed by a line feed is one
    // break: "\n\r" makes two, and "\r\r\n" is a lone return plus a pair, giving three empty
    // lines.
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {QString(), {QString()}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\r"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("\r\r\n"), {QString(), QString(), QString()}},
        {QStringLiteral("a\u000Bb\u000Cc\u0085d\u2028e\u2029f"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
          QStringLiteral("e"), QStringLiteral("f")}},
        {QStringLiteral("a\tb c"), {QStringLiteral("a\tb c")}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(TextRules::lines(row.text), row.lines) << row.text.toStdString();
}

TEST(CapitalizedWords, UpperCasesFirstLettersOfWhiteSpaceSeparatedWords)
{
    // Letters after the first are lowered, so "MACOS" becomes "Macos". Only white space starts a
    // new word: the underscore in "needs_input" does not, nor does the digit in "3d". The U+10428
    // row needs case mapping by code point, because its letter is a surrogate pair in UTF-16.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("question"), QStringLiteral("Question")},
        {QStringLiteral("using a tool"), QStringLiteral("Using A Tool")},
        {QStringLiteral("MACOS"), QStringLiteral("Macos")},
        {QStringLiteral("needs_input"), QStringLiteral("Needs_input")},
        {QStringLiteral("  two\tWORDS\nhere "), QStringLiteral("  Two\tWords\nHere ")},
        {QStringLiteral("élan vital"), QStringLiteral("Élan Vital")},
        {QStringLiteral("\U00010428bc"), QStringLiteral("\U00010400bc")},
        {QStringLiteral("3d model"), QStringLiteral("3d Model")},
        {QString(), QString()},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TextRules::capitalizedWords(text), expected) << text.toStdString();
}

TEST(ContainsFolded, IgnoresCaseAndDiacritics)
{
    // The text searched comes first and the term second. Folding applies to both, so an accented
    // term also finds plain text.
    EXPECT_TRUE(
        TextRules::containsFolded(QStringLiteral("Le Café est ouvert"), QStringLiteral("cafe")));
    EXPECT_TRUE(TextRules::containsFolded(QStringLiteral("naive"), QStringLiteral("NAÏVE")));
    // The text has e plus a combining accent and the term a single composed letter; both must fold
    // to the same form.
    EXPECT_TRUE(TextRules::containsFolded(QStringLiteral("Cafe\u0301"), QStringLiteral("café")));
    EXPECT_FALSE(TextRules::containsFolded(QStringLiteral("cafe"), QStringLiteral("cafes")));
}

TEST(Uuids, AcceptOnlyCanonicalText)
{
    // Either letter case passes, but the 8-4-4-4-12 grouping must be exact. Braces, missing
    // hyphens, a last group of 11 or 13 digits, the letter g and surrounding white space each
    // fail.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("123E4567-E89B-12D3-A456-426614174000"), true},
        {QStringLiteral("123e4567-e89b-12d3-a456-426614174000"), true},
        {QStringLiteral("{123e4567-e89b-12d3-a456-426614174000}"), false},
        {QStringLiteral("123e4567e89b12d3a456426614174000"), false},
        {QStringLiteral("123e4567-e89b-12d3-a456-42661417400"), false},
        {QStringLiteral("123e4567-e89b-12d3-a456-4266141740000"), false},
        {QStringLiteral("123g4567-e89b-12d3-a456-426614174000"), false},
        {QStringLiteral("123e4567-e89b-12d3-a456-426614174000\n"), false},
        {QStringLiteral(" 123e4567-e89b-12d3-a456-426614174000"), false},
        {QString(), false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(TextRules::isUuid(text), valid) << text.toStdString();
}

TEST(Uuids, NewOnesAreUpperCaseCanonicalAndDistinct)
{
    // isUuid() accepts lower case too, so the comparison with toUpper() is what pins the case of
    // new ids.
    const QString first = TextRules::newUuid();
    EXPECT_TRUE(TextRules::isUuid(first));
    EXPECT_EQ(first, first.toUpper());
    EXPECT_NE(first, TextRules::newUuid());

    const QUuid uuid(QStringLiteral("123e4567-e89b-12d3-a456-426614174000"));
    // uuidText() gives upper case whether it is handed a QUuid or a string.
    EXPECT_EQ(TextRules::uuidText(uuid), QStringLiteral("123E4567-E89B-12D3-A456-426614174000"));
    EXPECT_EQ(TextRules::uuidText(QStringLiteral("abcdef01-0000-0000-0000-000000000000")),
              QStringLiteral("ABCDEF01-0000-0000-0000-000000000000"));
}

} // namespace
