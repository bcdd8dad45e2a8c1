/*
 * Checks the HTML that InlineMarkdown makes from inline markup, which links it lets through, and
 * how it cuts a text into paragraphs. Tables compare whole output strings, so escaping and tags
 * are checked together. Long inputs cover marks that never pair and links nested in each other.
 * For paragraphs, the stateless function is first checked against html() and then serves as the
 * reference for the Paragraphs object, which is fed the same text as it grows.
 */
#include "app/conversation/markdown/InlineMarkdown.h"

#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>
#include <ostream>
#include <random>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace InlineMarkdownTestLocal {

using namespace Qt::StringLiterals;

namespace {

struct Case
{
    const char* name;
    QString markdown;
    QString html;
};

// Prints the row's label, so a failure names the case and not the bytes of the struct.
void PrintTo(const Case& row, std::ostream* out)
{
    *out << row.name;
}

class PostMarkdownTest : public testing::TestWithParam<Case>
{};

} // namespace

// The comparison is exact, so a mark that should stay as typed must come back character for
// character, with only HTML escapes and line breaks changed.
TEST_P(PostMarkdownTest, StylesInlineSyntaxOverEscapedText)
{
    EXPECT_EQ(InlineMarkdown::html(GetParam().markdown), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    Inline, PostMarkdownTest,
    testing::Values(
        Case{"markup_is_escaped", QStringLiteral("<b>x</b> & \"q\""),
             QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; &quot;q&quot;")},
        Case{"emphasis_star", QStringLiteral("an *odd* one"),
             QStringLiteral("an <em>odd</em> one")},
        Case{"emphasis_underscore", QStringLiteral("_odd_"), QStringLiteral("<em>odd</em>")},
        Case{"strong", QStringLiteral("**bold** and __too__"),
             QStringLiteral("<strong>bold</strong> and <strong>too</strong>")},
        Case{"strong_emphasis", QStringLiteral("***both***"),
             QStringLiteral("<em><strong>both</strong></em>")},
        Case{"nested", QStringLiteral("**bold *it* more**"),
             QStringLiteral("<strong>bold <em>it</em> more</strong>")},
        Case{"strikethrough", QStringLiteral("~~gone~~ ~kept~"),
             QStringLiteral("<s>gone</s> ~kept~")},
        Case{"code_span", QStringLiteral("run `a < b && c`"),
             QStringLiteral("run <code>a &lt; b &amp;&amp; c</code>")},
        Case{"code_span_keeps_marks", QStringLiteral("`**not bold**`"),
             QStringLiteral("<code>**not bold**</code>")},
        Case{"double_backtick_span", QStringLiteral("`` a`b ``"),
             QStringLiteral("<code>a`b</code>")},
        Case{"unclosed_backtick", QStringLiteral("a ` b"), QStringLiteral("a ` b")},
        Case{"link", QStringLiteral("see [the docs](https://x.test/a?b=1&c=2)"),
             QStringLiteral("see <a href=\"https://x.test/a?b=1&amp;c=2\">the docs</a>")},
        Case{"link_text_is_styled_and_escaped", QStringLiteral("[**<go>**](https://x.test)"),
             QStringLiteral("<a href=\"https://x.test\"><strong>&lt;go&gt;</strong></a>")},
        Case{"link_target_cannot_break_the_attribute",
             QStringLiteral("[x](https://x.test/\"onclick=\"y)"),
             QStringLiteral("<a href=\"https://x.test/&quot;onclick=&quot;y\">x</a>")},
        Case{"link_with_parentheses", QStringLiteral("[w](https://x.test/a_(b))"),
             QStringLiteral("<a href=\"https://x.test/a_(b)\">w</a>")},
        Case{"brackets_without_target", QStringLiteral("[1] and [x] (y)"),
             QStringLiteral("[1] and [x] (y)")},
        Case{"autolink", QStringLiteral("<https://x.test/p>"),
             QStringLiteral("<a href=\"https://x.test/p\">https://x.test/p</a>")},
        Case{"links_that_would_not_open_stay_as_typed",
             QStringLiteral("[x](javascript:alert(1)) [f](file:///etc/passwd) [r](docs/a)"),
             QStringLiteral("[x](javascript:alert(1)) [f](file:///etc/passwd) [r](docs/a)")},
        Case{"inner_link_of_a_refused_one", QStringLiteral("[a [b](https://x.test)](data:x)"),
             QStringLiteral("[a <a href=\"https://x.test\">b</a>](data:x)")},
        Case{"no_link_starts_in_a_refused_destination",
             QStringLiteral("[a](ftp://x[b](https://x.test))"),
             QStringLiteral("[a](ftp://x[b](https://x.test))")},
        Case{"a_link_in_a_refused_one_ends_before_its_bracket",
             QStringLiteral("[a [b](https://x.test/](y))"),
             QStringLiteral("[a [b](https://x.test/](y))")},
        Case{"mail_link", QStringLiteral("[me](mailto:a@x.test)"),
             QStringLiteral("<a href=\"mailto:a@x.test\">me</a>")},
        Case{"autolink_that_would_not_open", QStringLiteral("<javascript:alert(1)>"),
             QStringLiteral("&lt;javascript:alert(1)&gt;")},
        Case{"angle_text_is_no_link", QStringLiteral("<not a link>"),
             QStringLiteral("&lt;not a link&gt;")},
        Case{"snake_case_stays", QStringLiteral("call snake_case_name now"),
             QStringLiteral("call snake_case_name now")},
        Case{"spaced_stars_stay", QStringLiteral("2 * 3 * 4"), QStringLiteral("2 * 3 * 4")},
        Case{"unclosed_strong", QStringLiteral("**open"), QStringLiteral("**open")},
        Case{"escaped_marks", QStringLiteral("\\*not\\* \\\\"), QStringLiteral("*not* \\")},
        Case{"block_syntax_as_typed", QStringLiteral("# Title\n- item\n> quote"),
             QStringLiteral("# Title<br>- item<br>&gt; quote")},
        Case{"fence_lines_as_typed", QStringLiteral("```\ncode\n  ```"),
             QStringLiteral("```<br>code<br>  ```")},
        Case{"fence_closes_no_span", QStringLiteral("a ```b\n```"),
             QStringLiteral("a ```b<br>```")},
        Case{"triple_backticks_inside_a_line", QStringLiteral("a ```b``` c"),
             QStringLiteral("a <code>b</code> c")},
        Case{"line_breaks_stay", QStringLiteral("a\n\nb"), QStringLiteral("a<br><br>b")},
        Case{"carriage_returns_draw_nothing", QStringLiteral("one \\ two\r\nthree\r"),
             QStringLiteral("one \\ two<br>three")},
        Case{"emphasis_across_lines", QStringLiteral("*a\nb*"),
             QStringLiteral("<em>a<br>b</em>")}));

// Tests the rule on its own, apart from parsing. It is a list of what is allowed: http, https and
// mailto pass, while an address without a scheme and the velquarin-code scheme do not.
TEST(PostMarkdown, OnlyWebAndMailLinksOpen)
{
    struct Row
    {
        const char* url;
        bool opens;
    };
    const Row rows[] = {
        {"https://x.test/a", true},    {"http://x.test", true},
        {"mailto:a@x.test", true},     {"javascript:alert(1)", false},
        {"file:///etc/passwd", false}, {"ftp://x.test", false},
        {"relative/path", false},      {"data:text/html,x", false},
        {"velquarin-code://x", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(InlineMarkdown::opens(QUrl(QString::fromUtf8(row.url))), row.opens) << row.url;
}

TEST(PostMarkdown, StrayMarksInALongTextStayAsTyped)
{
    // Every opener fails to find a partner; the text comes back escaped, unchanged.
    QString text;
    // Each round adds 17 characters, so the text is 340,001 long with the final backtick. Every
    // mark stands before a letter and after a space or the start, which lets it open but not
    // close. Nothing in the piece needs escaping, so the output can be compared with the input
    // itself.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("**a _b ~~c [d *e ");
    text += QLatin1Char('`');
    EXPECT_EQ(InlineMarkdown::html(text), text);
}

// Reserves the full length up front, so building the long inputs does not reallocate on the way.
// Zero times gives an empty string.
QString repeated(const QString& piece, qsizetype times)
{
    QString text;
    text.reserve(piece.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Shapes that once took time growing with the square of their length, at lengths where that
// took seconds: each must still come out as the markup it is.
TEST(PostMarkdown, HostileShapesRenderAsTyped)
{
    const qsizetype nesting = 16'000;
    const struct
    {
        const char* name;
        QString text;
        QString html;
    } rows[] = {
        {"links_whose_destinations_never_close", repeated(QStringLiteral("[a]("), 80'000),
         repeated(QStringLiteral("[a]("), 80'000)},
        {"autolinks_that_never_close", repeated(QStringLiteral("<ab:"), 80'000),
         repeated(QStringLiteral("&lt;ab:"), 80'000)},
        {"refused_destinations_inside_each_other",
         repeated(QStringLiteral("[a](ftp://x"), nesting) + repeated(QStringLiteral(")"), nesting),
         repeated(QStringLiteral("[a](ftp://x"), nesting) + repeated(QStringLiteral(")"), nesting)},
        {"refused_links_inside_each_others_brackets",
         repeated(QStringLiteral("["), nesting) + QStringLiteral("a") +
             repeated(QStringLiteral("](ftp://x"), nesting) +
             repeated(QStringLiteral(")"), nesting),
         repeated(QStringLiteral("["), nesting) + QStringLiteral("a") +
             repeated(QStringLiteral("](ftp://x"), nesting) +
             repeated(QStringLiteral(")"), nesting)},
    };
    // Because ftp is refused and the other shapes never close, the expected text is the input,
    // apart from the escaped angle bracket of the autolinks.
    for (const auto& row : rows)
        EXPECT_EQ(InlineMarkdown::html(row.text), row.html) << row.name;
}

// A table row of this test, not the class of the same name in InlineMarkdown, which the
// growing-text test below therefore names in full.
struct Paragraphs
{
    const char* name;
    // Given to both paragraphs() and html(), so one input checks the cut and the joined result.
    QString markdown;
    // The pieces in order. Line breaks beyond the one that separates two pieces stand at the front
    // of the later piece.
    QStringList html;
};

void PrintTo(const Paragraphs& row, std::ostream* out)
{
    *out << row.name;
}

class ParagraphsTest : public testing::TestWithParam<Paragraphs>
{};

// Drawn one after the other, the paragraphs must read as the whole text does: they are cut
// only where no markup spans the blank line, and joined again they are the whole HTML.
TEST_P(ParagraphsTest, CutAtBlankLinesThatNoMarkupSpans)
{
    const Paragraphs& row = GetParam();
    const QStringList cut = InlineMarkdown::paragraphs(row.markdown);
    EXPECT_EQ(cut, row.html);
    // Each cut uses up one line break, which the join puts back: "a\n\n\nb" has three, so the
    // second piece starts with two and the join supplies the third. A piece that kept or lost one
    // break too many would fail here even if the table agreed with it.
    EXPECT_EQ(cut.join(QStringLiteral("<br>")), InlineMarkdown::html(row.markdown));
}

// What holds a blank line together is a pair, not an open mark: "a `b\n\nc` d" stays whole because
// the backticks meet across it, while "a `b\n\nc *d" is cut because neither mark finds a partner.
// A text that ends in a blank line still gives a last piece of one break, without which the join
// would come out short.
INSTANTIATE_TEST_SUITE_P(
    Inline, ParagraphsTest,
    testing::Values(
        Paragraphs{"one_line", QStringLiteral("a *b*"), {QStringLiteral("a <em>b</em>")}},
        Paragraphs{
            "line_break_is_no_paragraph", QStringLiteral("a\nb"), {QStringLiteral("a<br>b")}},
        Paragraphs{"blank_line",
                   QStringLiteral("*a*\n\n*b*"),
                   {QStringLiteral("<em>a</em>"), QStringLiteral("<br><em>b</em>")}},
        Paragraphs{"several_blank_lines_cut_once",
                   QStringLiteral("a\n\n\nb\n\nc"),
                   {QStringLiteral("a"), QStringLiteral("<br><br>b"), QStringLiteral("<br>c")}},
        Paragraphs{"carriage_returns",
                   QStringLiteral("a\r\n\r\nb"),
                   {QStringLiteral("a"), QStringLiteral("<br>b")}},
        Paragraphs{"blank_line_inside_emphasis",
                   QStringLiteral("**a\n\nb** c\n\nd"),
                   {QStringLiteral("<strong>a<br><br>b</strong> c"), QStringLiteral("<br>d")}},
        Paragraphs{"blank_line_inside_a_code_span",
                   QStringLiteral("`a\n\nb`"),
                   {QStringLiteral("<code>a<br><br>b</code>")}},
        Paragraphs{"blank_line_inside_a_link",
                   QStringLiteral("[a\n\nb](https://x.test)"),
                   {QStringLiteral("<a href=\"https://x.test\">a<br><br>b</a>")}},
        Paragraphs{"a_later_mark_pairs_across_the_blank_line",
                   QStringLiteral("a `b\n\nc` d"),
                   {QStringLiteral("a <code>b<br><br>c</code> d")}},
        Paragraphs{"unpaired_marks_do_not_hold_the_cut",
                   QStringLiteral("a `b\n\nc *d"),
                   {QStringLiteral("a `b"), QStringLiteral("<br>c *d")}},
        Paragraphs{"ends_with_a_blank_line",
                   QStringLiteral("a\n\n"),
                   {QStringLiteral("a"), QStringLiteral("<br>")}}));

// Cut again as the text grows, a token or a character at a time, the paragraphs are those of
// the text cut whole at every step: a mark left open before a blank line may still pair with
// what comes, and a paragraph kept from before must not hide that.
TEST(ParagraphsTest, CutAgainAsTheTextGrowsAsTheWholeTextIsCut)
{
    // Whole constructs are mixed with single marks, so random joins give finished links as well as
    // broken ones. Neighbours can also merge into something new: two "\n" make a blank line, and
    // "`" before "``" makes a run of three.
    const QStringList tokens{u"word "_s,
                             u"a"_s,
                             u" "_s,
                             u"\n"_s,
                             u"\n\n"_s,
                             u"\r\n"_s,
                             u"\t"_s,
                             u"*"_s,
                             u"**"_s,
                             u"_"_s,
                             u"__"_s,
                             u"~~"_s,
                             u"~"_s,
                             u"`"_s,
                             u"``"_s,
                             u"```"_s,
                             u"["_s,
                             u"]"_s,
                             u"("_s,
                             u")"_s,
                             u"]("_s,
                             u"<"_s,
                             u">"_s,
                             u"\\"_s,
                             u"https://x.test"_s,
                             u"ftp://x"_s,
                             u"<https://x.test>"_s,
                             u"](https://x.test)"_s,
                             u"](ftp://x)"_s,
                             u"snake_case"_s,
                             u"&"_s,
                             u"\u0645\u0631\u062d\u0628\u0627"_s};
    // Marks that pair across a blank line only once what closes them arrives, then any.
    const QList<QStringList> spanning{
        {u"[a"_s, u"\n\n"_s, u"b"_s, u"](https://x.test)"_s, u" c"_s},
        {u"[a"_s, u"\n\n"_s, u"[b"_s, u"](https://x.test)"_s, u"](ftp://x)"_s, u"\n\nd"_s},
        {u"`a"_s, u"\n\n"_s, u"b"_s, u"`"_s, u" c\n\nd"_s},
        {u"**a"_s, u"\n\n"_s, u"b"_s, u"**"_s, u"\n\n"_s},
        {u"a "_s, u"<https://x.test"_s, u"\n\n"_s, u">"_s},
    };
    // The fixed seed makes a failing round come back on the next run. The distributions may draw
    // differently in another standard library, so a round number is only comparable within one.
    std::mt19937 random(20261219);
    // The first five rounds take the rows of spanning, and the 400 after them are random.
    for (int round = 0; round < 400 + int(spanning.size()); ++round) {
        // Past the end of the list value() returns an empty list, where at() would assert; that
        // emptiness is what selects a random round below.
        QStringList pieces = spanning.value(round);
        // From 1 to 30 tokens in a random round. For a prepared row the count is 0, so the loop
        // adds nothing to it.
        const int count = pieces.isEmpty() ? std::uniform_int_distribution<int>(1, 30)(random) : 0;
        for (int i = 0; i < count; ++i)
            pieces.append(
                tokens.at(std::uniform_int_distribution<qsizetype>(0, tokens.size() - 1)(random)));
        // Kept whole for the second pass, which walks the same text one character at a time.
        const QString text = pieces.join(QString());
        // One object lives through all steps of a round, because what it keeps from the step
        // before is what is being tested. A fresh one per round keeps rounds apart.
        InlineMarkdown::Paragraphs byToken;
        QString grown;
        for (const QString& piece : pieces) {
            grown += piece;
            // The free function cuts from nothing each time and so gives the reference. ASSERT
            // stops at the first step that differs, and the message holds the round and the
            // shortest text that shows it.
            ASSERT_EQ(byToken.of(grown), InlineMarkdown::paragraphs(grown))
                << round << " " << grown.toStdString();
        }
        // Starts empty again for the finer steps, which pass through states the tokens skip: "**"
        // is a single star for one step, and "\r\n" a lone carriage return.
        InlineMarkdown::Paragraphs byCharacter;
        for (qsizetype length = 1; length <= text.size(); ++length)
            ASSERT_EQ(byCharacter.of(text.first(length)),
                      InlineMarkdown::paragraphs(text.first(length)))
                << round << " " << text.first(length).toStdString();
        // Text that changes before its end is cut anew.
        ASSERT_EQ(byCharacter.of(u"x"_s + text), InlineMarkdown::paragraphs(u"x"_s + text));
    }
}

} // namespace InlineMarkdownTestLocal
