/*
 * Checks the readers that turn loosely typed JSON into what the blocks show: whether a spec holds
 * computed values, how a value reads as text, and how types, tones, tables, captions, selects and
 * quiz answers are resolved. A last group covers Markdown labels, where inline marks become styles
 * and block marks stay text. Most cases are table rows passed through json() or record(), so the
 * tests hold little logic of their own. Only the Markdown tests create a widget, and so need a
 * QApplication.
 */
#include "app/conversation/blocks/Cell.h"
#include "app/conversation/blocks/MarkdownLabel.h"
#include "app/conversation/blocks/VisualBlock.h"
#include "app/conversation/blocks/VisualView.h"
#include "app/conversation/posts/ProseText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <memory>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace VisualReadingTestLocal {

namespace {

QJsonValue json(const char* text)
{
    // Wrapped so that scalars parse too.
    const QByteArray wrapped = QByteArray("[") + text + "]";
    // Text that doesn't parse gives an empty array, and at(0) then gives an undefined value
    // instead of failing.
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

// Text that doesn't parse, or isn't an object, becomes an empty record without failing the test.
Record record(const char* text)
{
    return Record(QJsonDocument::fromJson(text).object());
}

struct LiveRow
{
    const char* name;
    const char* value;
    bool live;
};

// Makes GoogleTest print the row's name in its messages instead of the bytes of the struct.
void PrintTo(const LiveRow& row, std::ostream* out)
{
    *out << row.name;
}

class LiveTest : public testing::TestWithParam<LiveRow>
{};

TEST_P(LiveTest, FindsComputedValuesAtAnyDepth)
{
    EXPECT_EQ(VisualView::live(json(GetParam().value)), GetParam().live);
}

// A value is live when it holds, at any depth, a string with "{{", a key named source or fn, or an
// object whose type is exactly "input". For the two keys the value doesn't matter, so a null
// source counts. The word "source" as a value doesn't count, and neither do single opening braces
// or the type "Input".
INSTANTIATE_TEST_SUITE_P(
    Specs, LiveTest,
    testing::Values(
        LiveRow{"plain_spec", R"({"title":"T","blocks":[{"type":"text","text":"hi"}]})", false},
        LiveRow{"template_in_text", R"({"blocks":[{"type":"text","text":"Total {{sum}}"}]})", true},
        LiveRow{"single_braces", R"({"blocks":[{"type":"text","text":"{x} }}"}]})", false},
        LiveRow{"template_in_unknown_key", R"({"extra":["a","{{b"]})", true},
        LiveRow{"source_key_null", R"({"blocks":[{"type":"stats","source":null}]})", true},
        LiveRow{"fn_key", R"({"blocks":[{"type":"table","rows":[[{"fn":1}]]}]})", true},
        LiveRow{"input_three_deep",
                R"({"blocks":[{"type":"columns","columns":[{"blocks":[{"type":"tabs","tabs":[
                    {"label":"a","blocks":[{"type":"input","label":"x"}]}]}]}]}]})",
                true},
        LiveRow{"input_type_in_other_case", R"({"blocks":[{"type":"Input"}]})", false},
        LiveRow{"source_as_value_only", R"({"blocks":[{"type":"text","text":"source"}]})", false},
        LiveRow{"number", "42", false}, LiveRow{"null", "null", false},
        LiveRow{"bare_template_string", R"("{{")", true}));

struct CellRow
{
    const char* name;
    const char* value;
    QString text;
};

void PrintTo(const CellRow& row, std::ostream* out)
{
    *out << row.name;
}

class CellTest : public testing::TestWithParam<CellRow>
{};

// The reader must accept every JSON type, since a cell in a spec may hold anything.
TEST_P(CellTest, ReadsAnyValueAsText)
{
    EXPECT_EQ(cell(json(GetParam().value)), GetParam().text);
}

// Booleans read as words and whole numbers lose their fraction, so 3.0 becomes "3". The big
// integer is 2 to the power of 53, plus 1: a double can't hold it and would end in 992, so it must
// be read as an integer. Null, objects and arrays have no text form and give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Values, CellTest,
    testing::Values(CellRow{"true", "true", QStringLiteral("Yes")},
                    CellRow{"false", "false", QStringLiteral("No")},
                    CellRow{"zero", "0", QStringLiteral("0")},
                    CellRow{"fraction", "2.5", QStringLiteral("2.5")},
                    CellRow{"integral_double", "3.0", QStringLiteral("3")},
                    CellRow{"negative", "-17", QStringLiteral("-17")},
                    CellRow{"tenth", "0.1", QStringLiteral("0.1")},
                    CellRow{"big_integer", "9007199254740993", QStringLiteral("9007199254740993")},
                    CellRow{"string", R"("a b")", QStringLiteral("a b")},
                    CellRow{"empty_string", R"("")", QString()}, CellRow{"null", "null", QString()},
                    CellRow{"object", R"({"a":1})", QString()},
                    CellRow{"array", "[1]", QString()}));

TEST(CellTest, MissingValueIsEmpty)
{
    // Looking up an absent key yields an undefined value, which is distinct from null in Qt, so it
    // gets a case of its own.
    EXPECT_EQ(cell(QJsonObject().value(QLatin1String("none"))), QString());
}

// Case and spaces count: "Text" and " text" are both unknown. An unknown type gives nullopt, not a
// default type, so callers can tell it apart from a real block.
TEST(VisualBlockTest, TypesMatchExactly)
{
    const struct
    {
        const char* type;
        std::optional<VisualBlock::Type> expected;
    } rows[] = {
        {"text", VisualBlock::Type::Text},
        {"callout", VisualBlock::Type::Callout},
        {"stats", VisualBlock::Type::Stats},
        {"table", VisualBlock::Type::Table},
        {"chart", VisualBlock::Type::Chart},
        {"steps", VisualBlock::Type::Steps},
        {"tabs", VisualBlock::Type::Tabs},
        {"columns", VisualBlock::Type::Columns},
        {"input", VisualBlock::Type::Input},
        {"choices", VisualBlock::Type::Choices},
        {"copy", VisualBlock::Type::Copy},
        {"quiz", VisualBlock::Type::Quiz},
        {"canvas", VisualBlock::Type::Canvas},
        {"Text", std::nullopt},
        {"TABLE", std::nullopt},
        {" text", std::nullopt},
        {"image", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        const Record block(QJsonObject{{QStringLiteral("type"), QLatin1String(row.type)}});
        EXPECT_EQ(VisualBlock::type(block), row.expected) << row.type;
    }
    // A type that is a number and a record without any type also give nullopt.
    EXPECT_EQ(VisualBlock::type(record(R"({"type":7})")), std::nullopt);
    EXPECT_EQ(VisualBlock::type(Record()), std::nullopt);
}

// Unlike block types, tones have a fallback: "Warning" with a capital and an empty tone both take
// the colour of "info".
TEST(VisualBlockTest, ToneColours)
{
    const struct
    {
        const char* tone;
        QColor colour;
    } rows[] = {
        {"warning", QColor(0xff, 0x95, 0x00)}, {"success", QColor(0x34, 0xc7, 0x59)},
        {"tip", QColor(0xaf, 0x52, 0xde)},     {"info", QColor(0x00, 0x7a, 0xff)},
        {"Warning", QColor(0x00, 0x7a, 0xff)}, {"", QColor(0x00, 0x7a, 0xff)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(VisualBlock::tone(QLatin1String(row.tone)), row.colour) << row.tone;
}

// One row that is no array discards all rows, so "oops" also costs the valid rows "x" and "y", but
// the header is read on its own and survives. Cells turn into text as in cell(), which makes the
// column true read "Yes".
TEST(VisualBlockTest, TableKeepsHeaderWhenRowsAreInvalidAndRowsKeepTheirOwnWidth)
{
    const VisualBlock::Table spoiled =
        VisualBlock::table(record(R"({"columns":["A",true,0],"rows":[["x"],"oops",["y"]]})"));
    EXPECT_EQ(spoiled.header,
              (QStringList{QStringLiteral("A"), QStringLiteral("Yes"), QStringLiteral("0")}));
    EXPECT_TRUE(spoiled.rows.isEmpty());

    // Here the header is the broken part: a string is no list of columns, so it comes out empty
    // while the rows are kept. The row without cells stays as an empty row and isn't dropped.
    const VisualBlock::Table ragged =
        VisualBlock::table(record(R"({"columns":"A","rows":[[1,2.5,null,{"a":1},false,"w"],[]]})"));
    EXPECT_TRUE(ragged.header.isEmpty());
    ASSERT_EQ(ragged.rows.size(), 2);
    EXPECT_EQ(ragged.rows[0], (QStringList{QStringLiteral("1"), QStringLiteral("2.5"), QString(),
                                           QString(), QStringLiteral("No"), QStringLiteral("w")}));
    EXPECT_TRUE(ragged.rows[1].isEmpty());

    // Rows given as an object count as none, even though a value inside is an array.
    EXPECT_TRUE(VisualBlock::table(record(R"({"rows":{"a":[1]}})")).rows.isEmpty());
}

// U+2068 and U+2069 isolate the text between them, so a right-to-left label can't reorder the unit
// or the brackets beside it. A label without a unit stands alone and gets no isolates.
TEST(VisualBlockTest, CaptionsAndSelectStart)
{
    EXPECT_EQ(VisualBlock::caption(record(R"({"label":"Rate","unit":"%"})")),
              QStringLiteral("\u2068Rate\u2069 (\u2068%\u2069)"));
    EXPECT_EQ(VisualBlock::caption(record(R"({"label":"Rate","unit":""})")),
              QStringLiteral("Rate"));
    // The caption arrives with isolates of its own and is wrapped once more as a whole, hence the
    // two opening marks in a row.
    EXPECT_EQ(
        VisualBlock::invalidNumbers(record(R"({"label":"Rate","unit":"%"})")),
        QStringLiteral("\u2068\u2068Rate\u2069 (\u2068%\u2069)\u2069: this input's numbers are "
                       "invalid."));

    // A non-empty string value wins even when it isn't among the options, as with "zzz". Otherwise
    // the first option is used, also when the value is the number 3. One option that is no string
    // spoils the list, so ["a",1] leaves nothing to start from.
    const struct
    {
        const char* block;
        const char* start;
    } rows[] = {
        {R"({"value":"b","options":["a","b"]})", "b"},
        {R"({"value":"zzz","options":["a","b"]})", "zzz"},
        {R"({"options":["a","b"]})", "a"},
        {R"({"value":"","options":["a","b"]})", "a"},
        {R"({"value":3,"options":["a"]})", "a"},
        {R"({})", ""},
        {R"({"options":["a",1]})", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(VisualBlock::selectStart(record(row.block)), QLatin1String(row.start))
            << row.block;
}

// Before an answer every option is a circle. Afterwards the right option has the tick, and the
// chosen one gets a cross if it is a different one: with answer 1 and choice 2 the result is
// circle, tick, cross.
TEST(VisualBlockTest, AnswerSymbols)
{
    const Record question = record(R"({"options":["a","b","c"],"answer":1})");
    const auto symbols = [](const Record& q, std::optional<int> chosen) {
        QStringList all;
        // Asks for three options whatever the record holds; the records with a bad answer below
        // list no options at all.
        for (int o = 0; o < 3; ++o)
            all.append(VisualBlock::answerSymbol(q, chosen, o));
        return all;
    };
    const QString circle = QStringLiteral("circle");
    const QString tick = QStringLiteral("checkmark.circle.fill");
    const QString cross = QStringLiteral("xmark.circle.fill");
    EXPECT_EQ(symbols(question, std::nullopt), (QStringList{circle, circle, circle}));
    EXPECT_EQ(symbols(question, 1), (QStringList{circle, tick, circle}));
    EXPECT_EQ(symbols(question, 2), (QStringList{circle, tick, cross}));
    // An answer that is fractional, beyond the options, absent or a string matches no option. No
    // tick appears then, and the chosen option 0 is marked wrong.
    for (const char* bad : {R"({"answer":1.5})", R"({"answer":7})", R"({})", R"({"answer":"1"})"})
        EXPECT_EQ(symbols(record(bad), 0), (QStringList{cross, circle, circle})) << bad;
}

struct MarkdownRow
{
    const char* name;
    const char* source;
    const char* plain;
};

void PrintTo(const MarkdownRow& row, std::ostream* out)
{
    *out << row.name;
}

// Each row gives Markdown source and the plain text expected on screen once inline marks are gone.
class InlineMarkdownTest : public testing::TestWithParam<MarkdownRow>
{};

// What a block shows of the text: its document.
void showInBlock(QTextDocument& document, const QString& text)
{
    // The label is made without a parent, so the unique_ptr has to delete it.
    const std::unique_ptr<ProseText> shown(markdownLabel(text, nullptr));
    // Copied over as HTML because the label and its document are gone when this function returns.
    document.setHtml(shown->document().toHtml());
}

TEST_P(InlineMarkdownTest, BlockSyntaxShowsAsTyped)
{
    QTextDocument document;
    showInBlock(document, QString::fromUtf8(GetParam().source));
    // Line breaks inside a paragraph are U+2028 in a document; paragraphs are blocks.
    QString plain = document.toPlainText();
    plain.replace(QChar(0x2028), QLatin1Char('\n'));
    // Ordinary and non-breaking spaces count as equal here, so the four leading spaces of the
    // "indented" row match either way.
    plain.replace(QChar(0x00a0), QLatin1Char(' '));
    EXPECT_EQ(plain, QString::fromUtf8(GetParam().plain));
    // Equal text alone doesn't prove much, since a list or heading could still be hidden in the
    // block format. So every paragraph must have heading level 0 and belong to no list.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().headingLevel(), 0);
        EXPECT_FALSE(block.textList());
    }
}

// Block syntax keeps its marks: "# Title" and "1. first" come out unchanged, and so do HTML tags
// and single line breaks. Only inline marks go, so "**bold**" reads "bold".
INSTANTIATE_TEST_SUITE_P(
    Texts, InlineMarkdownTest,
    testing::Values(MarkdownRow{"heading", "# Title", "# Title"},
                    MarkdownRow{"bullets", "- one\n* two\n+ three", "- one\n* two\n+ three"},
                    MarkdownRow{"ordered", "1. first\n2) second", "1. first\n2) second"},
                    MarkdownRow{"quote", "> said", "> said"}, MarkdownRow{"rule", "---", "---"},
                    MarkdownRow{"setext", "Title\n===", "Title\n==="},
                    MarkdownRow{"fence", "```\ncode\n```", "```\ncode\n```"},
                    MarkdownRow{"indented", "    four", "    four"},
                    MarkdownRow{"html_kept_as_text", "<b>x</b>", "<b>x</b>"},
                    MarkdownRow{"line_breaks_stay", "a\nb", "a\nb"},
                    MarkdownRow{"emphasis_marks_go", "**bold** and *it* and `code`",
                                "bold and it and code"}));

// A fragment is a run of text with one character format, so each styled word is a fragment of its
// own and can be found by its exact text. If a style were not applied, the word would merge with
// its neighbours and its flag would stay false.
TEST(InlineMarkdownTest, StylesInlineSyntax)
{
    QTextDocument document;
    showInBlock(document, QStringLiteral("plain **bold** ~~gone~~ [link](https://e.test)"));
    bool bold = false, struck = false, linked = false;
    // Walks the first paragraph only, which is enough as the source is a single line.
    for (QTextBlock::iterator it = document.begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.text() == QLatin1String("bold"))
            bold = fragment.charFormat().fontWeight() >= QFont::Bold;
        if (fragment.text() == QLatin1String("gone"))
            struck = fragment.charFormat().fontStrikeOut();
        if (fragment.text() == QLatin1String("link"))
            linked = fragment.charFormat().anchorHref() == QLatin1String("https://e.test");
    }
    EXPECT_TRUE(bold);
    EXPECT_TRUE(struck);
    EXPECT_TRUE(linked);
}

} // namespace

} // namespace VisualReadingTestLocal
