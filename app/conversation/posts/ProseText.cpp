#include "app/conversation/posts/ProseText.h"

#include "app/conversation/markdown/InlineMarkdown.h"

#include <QTextBlock>
#include <optional>
#include <utility>

namespace {

// A stretch of the document drawn one way: a fragment's text in its format, or the end of a
// block in the block's format.
struct Span
{
    int position = 0;
    QString text;
    QTextFormat format;
};

QList<Span> spansOf(const QTextDocument& document)
{
    QList<Span> spans;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            spans.append(
                {it.fragment().position(), it.fragment().text(), it.fragment().charFormat()});
        spans.append({block.position() + block.length() - 1, QString(QChar::ParagraphSeparator),
                      block.blockFormat()});
    }
    return spans;
}

// The first position at which the two differ in text or format; none when they are alike.
std::optional<int> firstDifference(const QList<Span>& before, const QList<Span>& after)
{
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (i == before.size())
            return after.at(i).position;
        const Span& old = before.at(i);
        const Span& now = after.at(i);
        if (old.position != now.position || old.format != now.format)
            return now.position;
        if (old.text != now.text) {
            qsizetype same = 0;
            while (same < old.text.size() && same < now.text.size() &&
                   old.text.at(same) == now.text.at(same))
                ++same;
            return now.position + int(same);
        }
    }
    if (before.size() > after.size())
        return after.isEmpty() ? 0 : after.last().position;
    return std::nullopt;
}

// The text `html` adds at the end of `shown` when it adds only text, in the format the last
// character of `shown` has: no markup or entity, no space other than a plain one (which the
// HTML would treat apart), after text or a line break rather than after a tag that ends a
// format. None otherwise.
std::optional<QString> addedText(const QString& shown, const QString& html)
{
    const bool afterTag =
        shown.endsWith(QLatin1Char('>')) && !shown.endsWith(QLatin1String("<br>"));
    if (shown.isEmpty() || afterTag || html.size() <= shown.size() || !html.startsWith(shown))
        return std::nullopt;
    const QStringView added = QStringView(html).sliced(shown.size());
    for (const QChar character : added) {
        if (character == QLatin1Char('<') || character == QLatin1Char('&') ||
            (character.isSpace() && character != QLatin1Char(' ')))
            return std::nullopt;
    }
    return added.toString();
}

} // namespace

ProseText::ProseText(const QString& html, QWidget* parent)
    : DocumentText(Wrapping::words, false, parent)
{
    setObjectName(QStringLiteral("post-prose"));
    // Links are reached with Tab, as in a rich-text label whose links take the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &ProseText::linkActivated, this, &InlineMarkdown::follow);
    setHtml(html);
}

void ProseText::setHtml(const QString& html)
{
    const QString shown = std::exchange(m_html, html);
    // An answer streaming in mostly adds words to its last paragraph.
    if (const std::optional<QString> added = addedText(shown, html)) {
        append(*added);
        return;
    }
    change([&html](QTextDocument& document) {
        const QList<Span> before = spansOf(document);
        document.setHtml(InlineMarkdown::richText(html));
        return firstDifference(before, spansOf(document));
    });
}
