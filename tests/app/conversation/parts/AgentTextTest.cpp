/*
 * Checks that one piece of marked-up text reads the same in a post, a text block, a callout and a
 * step. Each row's text goes through the widgets that draw those four places, and the ProseText
 * found inside is flattened by seen() into a plain string. That string, with its styled runs in
 * braces, is compared with the row's expected one. The comparison is made on the laid-out
 * document, so it covers parsing and styling together.
 */
#include "app/conversation/blocks/VisualBlockWidget.h"
#include "app/conversation/posts/FormattedTextWidget.h"
#include "app/conversation/posts/ProseText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace {

// What the person sees of a document: the text as laid out, every styled run written as
// {styles:text} (b bold, i italic, s struck, c code, a=target a link).
std::string seen(const QTextDocument& document)
{
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line;
        QString runStyle;
        QString runText;
        const auto endRun = [&] {
            // An unstyled run is written bare and an empty one adds nothing. "**bold** *it*" gives
            // three runs, "bold", a space and "it", and so becomes "{b:bold} {i:it}".
            line += runStyle.isEmpty() ? runText
                                       : QLatin1Char('{') + runStyle + QLatin1Char(':') + runText +
                                             QLatin1Char('}');
            runText.clear();
        };
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QStringList styles;
            if (format.fontWeight() >= QFont::Bold)
                styles.append(QStringLiteral("b"));
            if (format.fontItalic())
                styles.append(QStringLiteral("i"));
            if (format.fontStrikeOut())
                styles.append(QStringLiteral("s"));
            // Rich text gives code the generic monospace family.
            if (format.fontFixedPitch() ||
                format.fontFamilies().toStringList().contains(QLatin1String("monospace")))
                styles.append(QStringLiteral("c"));
            if (format.isAnchor())
                styles.append(QLatin1String("a=") + format.anchorHref());
            const QString style = styles.join(QLatin1Char(','));
            // Neighbouring fragments with the same style string are joined, because a document may
            // split text on format differences that are not noted here.
            if (style != runStyle) {
                endRun();
                runStyle = style;
            }
            runText += it.fragment().text();
        }
        // No style change follows the last run, so it has to be flushed here or the end of each
        // line would be lost.
        endRun();
        blocks.append(line);
    }
    QString text = blocks.join(QLatin1Char('\n'));
    // A line break inside a block is stored as U+2028, and spaces may be kept as no-break spaces.
    // Mapping both back lets a row expect the same string whichever way the break or space was
    // laid out.
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    text.replace(QChar(0x00a0), QLatin1Char(' '));
    return text.toStdString();
}

std::string seenInPost(const QString& text)
{
    const QList<TextPieces::Piece> pieces = TextPieces::pieces(text);
    EXPECT_EQ(pieces.size(), 1);
    // ASSERT macros cannot be used in a function that returns a value, so this return keeps
    // first() from running on an empty list.
    if (pieces.size() != 1)
        return {};
    // The ProseText is a child of this widget and dies with it, so the widget is held until seen()
    // has copied the text out.
    const std::unique_ptr<QWidget> drawn(FormattedTextWidget::widget(pieces.first(), false));
    // A short text is one run of prose.
    const QList<ProseText*> runs = drawn->findChildren<ProseText*>();
    EXPECT_EQ(runs.size(), 1);
    return runs.size() == 1 ? seen(runs.first()->document()) : std::string();
}

// The block's one run of prose: the text of a text block, callout or step.
std::string seenInBlock(const QJsonObject& block)
{
    const VisualBlockWidget widget(Record(block), {});
    const QList<ProseText*> runs = widget.findChildren<ProseText*>();
    EXPECT_EQ(runs.size(), 1);
    return runs.size() == 1 ? seen(runs.first()->document()) : std::string();
}

struct Row
{
    const char* name;
    const char* text;
    const char* seen;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class AgentTextTest : public testing::TestWithParam<Row>
{};

} // namespace

TEST_P(AgentTextTest, ReadsTheSameInAPostAndInEveryBlock)
{
    const QString text = QString::fromUtf8(GetParam().text);
    const std::string expected = GetParam().seen;
    // The title must not be drawn as ProseText, since seenInBlock() accepts exactly one such
    // child.
    const QJsonObject step{{QStringLiteral("title"), QStringLiteral("t")},
                           {QStringLiteral("text"), text}};
    EXPECT_EQ(seenInPost(text), expected);
    EXPECT_EQ(seenInBlock({{QStringLiteral("type"), QStringLiteral("text")},
                           {QStringLiteral("text"), text}}),
              expected);
    EXPECT_EQ(seenInBlock({{QStringLiteral("type"), QStringLiteral("callout")},
                           {QStringLiteral("text"), text}}),
              expected);
    EXPECT_EQ(seenInBlock({{QStringLiteral("type"), QStringLiteral("steps")},
                           {QStringLiteral("items"), QJsonArray{step}}}),
              expected);
}

// Where the expected string equals the text, the row pins down markup that must stay literal, such
// as HTML, entities, block syntax and links that are neither web nor mail. In "escapes" the C++
// literal holds single backslashes, and only those disappear.
INSTANTIATE_TEST_SUITE_P(
    Texts, AgentTextTest,
    testing::Values(
        Row{"styles", "**bold** *it* ~~gone~~ `a<b`", "{b:bold} {i:it} {s:gone} {c:a<b}"},
        Row{"web_and_mail_links", "[docs](https://x.test/a) [me](mailto:a@x.test) <https://x.test>",
            "{a=https://x.test/a:docs} {a=mailto:a@x.test:me} {a=https://x.test:https://x.test}"},
        Row{"raw_html_is_text", "<b>x</b> <a href=\"https://x.test\">y</a>",
            "<b>x</b> <a href=\"https://x.test\">y</a>"},
        Row{"entities_are_text", "&amp; &lt;b&gt; &#65;", "&amp; &lt;b&gt; &#65;"},
        Row{"javascript_link_is_no_link", "[x](javascript:alert(1)) <javascript:alert(1)>",
            "[x](javascript:alert(1)) <javascript:alert(1)>"},
        Row{"file_and_relative_links_are_no_links", "[f](file:///etc/passwd) [r](/api/x)",
            "[f](file:///etc/passwd) [r](/api/x)"},
        Row{"bare_address_is_no_link", "see https://x.test and www.x.test",
            "see https://x.test and www.x.test"},
        Row{"single_tilde_is_no_strike", "~kept~", "~kept~"},
        Row{"blank_line_stays", "a\n\nb", "a\n\nb"}, Row{"spaces_stay", "a   b\n  c", "a   b\n  c"},
        Row{"block_syntax_as_typed", "# T\n- i\n> q\n1. n", "# T\n- i\n> q\n1. n"},
        Row{"escapes", "\\*not\\* snake_case_name", "*not* snake_case_name"}));
