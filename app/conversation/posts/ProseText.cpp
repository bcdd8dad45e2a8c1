#include "app/conversation/posts/ProseText.h"

#include "app/conversation/markdown/InlineMarkdown.h"

#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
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

// Whether `added` after `shown` is text alone, which then takes the format of the last character
// of `shown`: no markup or entity, no space other than a plain one (which the HTML would treat
// apart), after text or a line break rather than after a tag that ends a format.
bool continuesText(const QString& shown, const QString& added)
{
    if (shown.endsWith(QLatin1Char('>')) && !shown.endsWith(QLatin1String("<br>")))
        return false;
    return std::none_of(added.cbegin(), added.cend(), [](QChar character) {
        return character == QLatin1Char('<') || character == QLatin1Char('&') ||
               (character.isSpace() && character != QLatin1Char(' '));
    });
}

} // namespace

ProseText::ProseText(const QString& html, QWidget* parent)
    : DocumentText(Wrapping::wordsThenAnywhere, false, parent)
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
    // An answer streaming in adds to its last paragraph. Every element of a run's HTML closes
    // within it, so what follows the HTML shown stands on its own.
    if (!shown.isEmpty() && html.size() > shown.size() && html.startsWith(shown)) {
        const QString added = html.sliced(shown.size());
        append([&shown, &added](QTextCursor& end) {
            if (continuesText(shown, added))
                end.insertText(added);
            else
                end.insertHtml(InlineMarkdown::richText(added));
        });
        return;
    }
    change([&html](QTextDocument& document) {
        const QList<Span> before = spansOf(document);
        document.setHtml(InlineMarkdown::richText(html));
        return firstDifference(before, spansOf(document));
    });
}
