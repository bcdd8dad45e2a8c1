/*
 * Renders agent text as Markdown while keeping block syntax literal. The text is split into lines,
 * inlineOnly escapes whatever could open a block on each, and the lines are joined again with hard
 * breaks before QTextDocument parses the whole. markdownLabel passes the result to a QLabel as
 * HTML.
 */
#include "app/conversation/blocks/InlineMarkdown.h"

#include "app/conversation/posts/InlineMarkdown.h"

#include <QLabel>
#include <QStringList>
#include <QTextDocument>

namespace {

const QChar noBreakSpace(0x00a0);

// True for "---" or "* * *", which Markdown would draw as a rule.
bool onlyOf(QStringView line, QChar mark)
{
    for (const QChar c : line) {
        if (c != mark && c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

// One line with every way it could open a block made literal. A backslash before ASCII
// punctuation always reads as that character.
QString inlineOnly(const QString& line)
{
    qsizetype indent = 0;
    QString out;
    // Leading blanks would make code blocks or vanish; non-breaking spaces keep them visible.
    while (indent < line.size() &&
           (line[indent] == QLatin1Char(' ') || line[indent] == QLatin1Char('\t'))) {
        out += line[indent] == QLatin1Char('\t') ? QString(4, noBreakSpace) : QString(noBreakSpace);
        ++indent;
    }
    const QString rest = line.mid(indent);
    if (rest.isEmpty())
        return out;
    const QChar first = rest.front();
    // A lone "-" would open an empty list item, so a missing second character counts as a blank.
    const QChar second = rest.size() > 1 ? rest[1] : QChar(QLatin1Char(' '));
    // These are escaped whatever follows them; a row of "=", for one, would turn the line above it
    // into a heading.
    static const QString always = QStringLiteral("#>=|<");
    static const QString bullets = QStringLiteral("-+*_");
    if (always.contains(first))
        return out + QLatin1Char('\\') + rest;
    // "* word" becomes "\* word", while "*word*" is left alone and stays emphasis.
    if (bullets.contains(first) &&
        (second == QLatin1Char(' ') || second == QLatin1Char('\t') || onlyOf(rest, first)))
        return out + QLatin1Char('\\') + rest;
    // The whole run is escaped: with only the first mark literal, the rest could still open a code
    // span or a strikethrough.
    if (rest.startsWith(QLatin1String("```")) || rest.startsWith(QLatin1String("~~~"))) {
        qsizetype run = 0;
        while (run < rest.size() && rest[run] == first) {
            out += QLatin1Char('\\');
            out += first;
            ++run;
        }
        return out + rest.mid(run);
    }
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits].isDigit())
        ++digits;
    // "12. May" becomes "12\. May" and is no list item; "3.5" becomes "3\.5", which still reads as
    // 3.5.
    if (digits > 0 && digits < rest.size() &&
        (rest[digits] == QLatin1Char('.') || rest[digits] == QLatin1Char(')')))
        return out + rest.left(digits) + QLatin1Char('\\') + rest.mid(digits);
    return out + rest;
}

} // namespace

void setInlineMarkdown(QTextDocument& document, const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString source;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        source += inlineOnly(line);
        if (i + 1 == lines.size())
            break;
        // A backslash at the end of a line is a hard break; blank lines already part paragraphs.
        const bool joined = !line.trimmed().isEmpty() && !lines[i + 1].trimmed().isEmpty();
        // "a" followed by "b" gets the backslash; before a blank line it would end the paragraph
        // and show as a character.
        source += joined ? QStringLiteral("\\\n") : QStringLiteral("\n");
    }
    document.setMarkdown(source,
                         QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                         QTextDocument::MarkdownNoHTML));
}

QLabel* markdownLabel(const QString& text, QWidget* parent)
{
    QTextDocument document;
    setInlineMarkdown(document, text);
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(document.toHtml());
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The agent writes these links: only web and mail ones open.
    InlineMarkdown::guardLinks(*label);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Assistive tools get the text as the agent wrote it, not the generated HTML.
    label->setAccessibleName(text);
    return label;
}
