// Any text a post or a visual block holds goes through the inline markdown renderer. Its HTML
// holds only the renderer's own tags, nested as they open, with every other "<", ">", "&" and
// quote escaped and links only to what may open; its paragraphs join to the same HTML; and a
// post that streams in, cut where the first byte says, is drawn in the pieces the whole text
// makes at every step.
#include "app/conversation/markdown/InlineMarkdown.h"
#include "app/conversation/posts/TextPieces.h"
#include "fuzz/Require.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cstdint>

namespace {

const QStringList& entities()
{
    static const QStringList known = {QStringLiteral("&lt;"), QStringLiteral("&gt;"),
                                      QStringLiteral("&amp;"), QStringLiteral("&quot;")};
    return known;
}

// Text between tags: only the four entities, no bare markup characters.
void checkText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        require(c != QLatin1Char('<') && c != QLatin1Char('>') && c != QLatin1Char('"'));
        if (c == QLatin1Char('&')) {
            const QStringView rest = text.sliced(i);
            require(std::any_of(entities().begin(), entities().end(),
                                [&](const QString& entity) { return rest.startsWith(entity); }));
        }
    }
}

QString unescaped(QStringView text)
{
    QString plain = text.toString();
    plain.replace(QLatin1String("&lt;"), QLatin1String("<"));
    plain.replace(QLatin1String("&gt;"), QLatin1String(">"));
    plain.replace(QLatin1String("&quot;"), QLatin1String("\""));
    plain.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return plain;
}

void checkHtml(const QString& html)
{
    static const QStringList paired = {QStringLiteral("em"), QStringLiteral("strong"),
                                       QStringLiteral("s"), QStringLiteral("code"),
                                       QStringLiteral("a")};
    const QLatin1String linkOpening("<a href=\"");
    QStringList open;
    qsizetype at = 0;
    while (at < html.size()) {
        const qsizetype tag = html.indexOf(QLatin1Char('<'), at);
        const qsizetype textEnd = tag < 0 ? html.size() : tag;
        checkText(QStringView(html).sliced(at, textEnd - at));
        if (tag < 0)
            break;
        const qsizetype tagEnd = html.indexOf(QLatin1Char('>'), tag);
        require(tagEnd > tag);
        const QStringView whole = QStringView(html).sliced(tag, tagEnd + 1 - tag);
        at = tagEnd + 1;
        if (whole == QLatin1String("<br>"))
            continue;
        if (whole.startsWith(linkOpening)) {
            require(whole.endsWith(QLatin1String("\">")));
            const QStringView target =
                whole.sliced(linkOpening.size(), whole.size() - linkOpening.size() - 2);
            checkText(target);
            require(InlineMarkdown::opens(QUrl(unescaped(target))));
            // Links hold no links, and code holds no markup.
            require(!open.contains(QLatin1String("a")) && !open.contains(QLatin1String("code")));
            open.append(QStringLiteral("a"));
            continue;
        }
        const bool closing = whole.startsWith(QLatin1String("</"));
        const QString name =
            whole.sliced(closing ? 2 : 1, whole.size() - (closing ? 3 : 2)).toString();
        require(paired.contains(name));
        if (closing) {
            require(!open.isEmpty() && open.takeLast() == name);
        } else {
            require(name != QLatin1String("a") && !open.contains(QLatin1String("code")));
            open.append(name);
        }
    }
    require(open.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype step = data[0] % 16 + 1;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                           static_cast<qsizetype>(size - 1));

    const QString html = InlineMarkdown::html(text);
    checkHtml(html);
    require(InlineMarkdown::paragraphs(text).join(QLatin1String("<br>")) == html);

    TextPieces::Maker streamed;
    for (qsizetype end = std::min(step, text.size()); end < text.size(); end += step) {
        const QString shown = text.left(end);
        require(streamed.pieces(shown) == TextPieces::pieces(shown));
    }
    require(streamed.pieces(text) == TextPieces::pieces(text));
    return 0;
}
