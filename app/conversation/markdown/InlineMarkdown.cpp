#include "app/conversation/markdown/InlineMarkdown.h"

#include <QDesktopServices>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <optional>

namespace {

bool isPunctuation(QChar c)
{
    return c.unicode() < 128 && c.isPrint() && !c.isLetterOrNumber() && c != QLatin1Char(' ');
}

// Positions of the text paired with others, gathered in one pass over it and then looked up by
// the first: a sorted list fills and reads far faster than a hash when brackets abound.
class PositionPairs
{
public:
    void add(qsizetype key, qsizetype value) { m_pairs.append({key, value}); }
    // Once every pair is added.
    void sort() { std::sort(m_pairs.begin(), m_pairs.end()); }
    qsizetype value(qsizetype key, qsizetype missing) const
    {
        const auto found = std::lower_bound(m_pairs.cbegin(), m_pairs.cend(), key,
                                            [](const std::pair<qsizetype, qsizetype>& pair,
                                               qsizetype at) { return pair.first < at; });
        return found != m_pairs.cend() && found->first == key ? found->second : missing;
    }

private:
    QList<std::pair<qsizetype, qsizetype>> m_pairs;
};

// Renders text[from, to) as HTML. Links are not nested inside links.
class Renderer
{
public:
    explicit Renderer(const QString& text) : m_text(text) {}

    // A line break that no inline markup spans: where it is in the text and in the HTML.
    struct Break
    {
        qsizetype source;
        qsizetype html;
    };

    // Once rendered, the first position of a mark that looked for its partner up to the end of
    // the text in vain, which text added there may yet give it; -1 where there is none. Up to
    // a blank line before it, the text renders as it will whatever is added. (A mark at the
    // very end, or one paired with the very end, has no blank line after it.)
    qsizetype openFrom() const { return m_openFrom; }

    QString render(qsizetype from, qsizetype to, bool inLink, QList<Break>* breaks = nullptr) const
    {
        QString out;
        qsizetype i = from;
        while (i < to) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('\\') && i + 1 < to && isPunctuation(m_text.at(i + 1))) {
                appendEscaped(out, m_text.at(i + 1));
                i += 2;
            } else if (c == QLatin1Char('`')) {
                i = codeSpan(i, to, out);
            } else if (c == QLatin1Char('[') && !inLink) {
                i = link(i, to, out);
            } else if (c == QLatin1Char('<') && !inLink) {
                i = autolink(i, to, out);
            } else if (c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('~')) {
                i = emphasis(i, to, inLink, out);
            } else if (c == QLatin1Char('\n')) {
                if (breaks)
                    breaks->append({i, out.size()});
                out += QLatin1String("<br>");
                ++i;
            } else {
                const qsizetype plain = plainRun(i, to);
                if (plain > 0) {
                    out += QStringView(m_text).sliced(i, plain);
                    i += plain;
                } else {
                    appendEscaped(out, c);
                    ++i;
                }
            }
        }
        return out;
    }

private:
    // How many characters from `at` mean nothing to markup or HTML: they are copied as one.
    qsizetype plainRun(qsizetype at, qsizetype to) const
    {
        qsizetype end = at;
        while (end < to) {
            switch (m_text.at(end).unicode()) {
            case '\\':
            case '`':
            case '[':
            case '<':
            case '>':
            case '&':
            case '"':
            case '*':
            case '_':
            case '~':
            case '\n':
            case '\r':
                return end - at;
            default:
                ++end;
            }
        }
        return end - at;
    }

    // Appends in place: a string per character would cost an allocation each.
    static void appendEscaped(QString& out, QChar c)
    {
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\r':
            break;
        default:
            out += c;
        }
    }

    static QString escaped(QChar c)
    {
        QString out;
        appendEscaped(out, c);
        return out;
    }

    static QString escaped(const QString& text)
    {
        QString out;
        for (const QChar c : text) {
            if (c == QLatin1Char('\n'))
                out += QLatin1String("<br>");
            else
                appendEscaped(out, c);
        }
        return out;
    }

    qsizetype runLength(qsizetype at, qsizetype to) const
    {
        qsizetype end = at;
        while (end < to && m_text.at(end) == m_text.at(at))
            ++end;
        return end - at;
    }

    // Three or more backticks that open a line (after blanks) would fence a code block; like
    // all block syntax they stay as typed and neither open nor close a code span.
    bool fenceAt(qsizetype at) const
    {
        if (runLength(at, m_text.size()) < 3)
            return false;
        qsizetype i = at;
        while (i > 0 &&
               (m_text.at(i - 1) == QLatin1Char(' ') || m_text.at(i - 1) == QLatin1Char('\t')))
            --i;
        return i == 0 || m_text.at(i - 1) == QLatin1Char('\n');
    }

    // The end of the code span opened at `at`, or -1: a backtick run closes only a run of the
    // same length.
    qsizetype codeSpanEnd(qsizetype at, qsizetype to) const
    {
        if (fenceAt(at))
            return -1;
        const qsizetype length = runLength(at, to);
        // A run that found no partner finds none from further on either; remembering that
        // keeps a text full of stray marks from being searched over and over.
        const Search key{QLatin1Char('`'), length, to};
        if (const auto failed = m_failed.constFind(key);
            failed != m_failed.constEnd() && *failed <= at)
            return -1;
        qsizetype i = at + length;
        while (i < to) {
            if (m_text.at(i) == QLatin1Char('`')) {
                const qsizetype closing = runLength(i, to);
                if (closing == length && !fenceAt(i))
                    return i + closing;
                i += closing;
            } else {
                ++i;
            }
        }
        if (to == m_text.size())
            openAt(at);
        m_failed.insert(key, at);
        return -1;
    }

    qsizetype codeSpan(qsizetype at, qsizetype to, QString& out) const
    {
        const qsizetype length = runLength(at, to);
        const qsizetype end = codeSpanEnd(at, to);
        if (end < 0) {
            out += m_text.mid(at, length);
            return at + length;
        }
        QString content = m_text.mid(at + length, end - length - at - length);
        if (content.size() >= 2 && content.front() == QLatin1Char(' ') &&
            content.back() == QLatin1Char(' ') && !content.trimmed().isEmpty())
            content = content.mid(1, content.size() - 2);
        out += QLatin1String("<code>") + escaped(content) + QLatin1String("</code>");
        return end;
    }

    // Skips what a delimiter search must not look into: escapes and code spans.
    qsizetype skipOpaque(qsizetype i, qsizetype to) const
    {
        if (m_text.at(i) == QLatin1Char('\\') && i + 1 < to && isPunctuation(m_text.at(i + 1)))
            return i + 2;
        if (m_text.at(i) == QLatin1Char('`')) {
            const qsizetype end = codeSpanEnd(i, to);
            return end < 0 ? i + runLength(i, to) : end;
        }
        return i;
    }

    qsizetype link(qsizetype at, qsizetype to, QString& out) const
    {
        const qsizetype close = closingBracket(at);
        const qsizetype limit = linkLimit(at, to);
        // No "]" yet, or nothing after it yet.
        if (close < 0 || (close + 1 >= limit && limit == m_text.size()))
            openAt(at);
        if (close < 0 || close + 1 >= limit || m_text.at(close + 1) != QLatin1Char('(')) {
            out += QLatin1Char('[');
            return at + 1;
        }
        // The destination: no white space, parentheses balanced.
        const qsizetype end = destinationEnd(close + 2);
        if (end >= limit && limit == m_text.size())
            openAt(at);
        if (end >= limit || m_text.at(end) != QLatin1Char(')')) {
            out += QLatin1Char('[');
            return at + 1;
        }
        const QString target = m_text.mid(close + 2, end - close - 2);
        if (!InlineMarkdown::opens(QUrl(target))) {
            // A refusal keeps links from its brackets and its destination: text after a line
            // break within it is read otherwise on its own.
            if (QStringView(m_text).sliced(at, end - at).contains(QLatin1Char('\n')))
                openAt(at);
            m_refused.append({close, end});
            out += QLatin1Char('[');
            return at + 1;
        }
        out += QLatin1String("<a href=\"") + escaped(target) + QLatin1String("\">") +
               render(at + 1, close, true) + QLatin1String("</a>");
        return end + 1;
    }

    // Where a link that starts at `at` must end before; `at` itself where none may start. A link
    // inside the brackets of one that would not open ends before its "]", and none starts in
    // its destination: no text is then read as the destination of two links, so that nested
    // refusals cost one pass and not one each.
    qsizetype linkLimit(qsizetype at, qsizetype to) const
    {
        // Links are tried in the order of the text, so those behind `at` are done with.
        while (!m_refused.isEmpty() && m_refused.last().end < at)
            m_refused.removeLast();
        if (m_refused.isEmpty())
            return to;
        const Refused& inside = m_refused.last();
        return at > inside.close ? at : std::min(to, inside.close);
    }

    qsizetype autolink(qsizetype at, qsizetype to, QString& out) const
    {
        static const QRegularExpression pattern(
            QStringLiteral("<([A-Za-z][A-Za-z0-9+.-]{1,31}:[^\\s<>]*)>"));
        // Only the candidate up to the next angle bracket is matched: a match over the whole
        // text would read all of it again at every "<".
        qsizetype end = at + 1;
        while (end < to && m_text.at(end) != QLatin1Char('<') && m_text.at(end) != QLatin1Char('>'))
            ++end;
        if (end >= to && to == m_text.size())
            openAt(at);
        if (end >= to || m_text.at(end) != QLatin1Char('>')) {
            out += escaped(QLatin1Char('<'));
            return at + 1;
        }
        const QRegularExpressionMatch match = pattern.match(
            QStringView(m_text).sliced(at, end + 1 - at), 0, QRegularExpression::NormalMatch,
            QRegularExpression::AnchorAtOffsetMatchOption);
        const QString target = match.captured(1);
        if (!match.hasMatch() || !InlineMarkdown::opens(QUrl(target))) {
            out += escaped(QLatin1Char('<'));
            return at + 1;
        }
        out += QLatin1String("<a href=\"") + escaped(target) + QLatin1String("\">") +
               escaped(target) + QLatin1String("</a>");
        return end + 1;
    }

    bool opensAt(qsizetype at, qsizetype length, qsizetype to) const
    {
        const qsizetype after = at + length;
        if (after >= to || m_text.at(after).isSpace())
            return false;
        // "_" inside a word (snake_case) is no emphasis.
        return m_text.at(at) != QLatin1Char('_') || at == 0 ||
               !m_text.at(at - 1).isLetterOrNumber();
    }

    bool closesAt(qsizetype at, qsizetype length, qsizetype from, qsizetype to) const
    {
        if (at <= from || m_text.at(at - 1).isSpace())
            return false;
        const qsizetype after = at + length;
        return m_text.at(at) != QLatin1Char('_') || after >= to ||
               !m_text.at(after).isLetterOrNumber();
    }

    qsizetype emphasis(qsizetype at, qsizetype to, bool inLink, QString& out) const
    {
        const QChar mark = m_text.at(at);
        const qsizetype run = runLength(at, to);
        const bool strike = mark == QLatin1Char('~');
        if ((strike && run != 2) || !opensAt(at, run, to)) {
            out += escaped(m_text.mid(at, run));
            return at + run;
        }
        // The nearest run of the same mark and length that can close; longer openers of "*"
        // and "_" pair with the three-mark form.
        const qsizetype length = strike ? 2 : std::min<qsizetype>(run, 3);
        const qsizetype lead = run - length;
        const qsizetype start = at + lead;
        const Search key{mark, length, to};
        if (const auto failed = m_failed.constFind(key);
            failed != m_failed.constEnd() && *failed <= start) {
            out += escaped(m_text.mid(at, run));
            return at + run;
        }
        for (qsizetype i = start + length; i < to;) {
            const qsizetype skipped = skipOpaque(i, to);
            if (skipped != i) {
                i = skipped;
                continue;
            }
            if (m_text.at(i) != mark) {
                ++i;
                continue;
            }
            const qsizetype closing = runLength(i, to);
            if (closing == length && closesAt(i, closing, start + length, to)) {
                out += escaped(m_text.mid(at, lead));
                out += open(mark, length) + render(start + length, i, inLink) + close(mark, length);
                return i + closing;
            }
            i += closing;
        }
        if (to == m_text.size())
            openAt(at);
        m_failed.insert(key, start);
        out += escaped(m_text.mid(at, run));
        return at + run;
    }

    static QString open(QChar mark, qsizetype length)
    {
        if (mark == QLatin1Char('~'))
            return QStringLiteral("<s>");
        return length == 1   ? QStringLiteral("<em>")
               : length == 2 ? QStringLiteral("<strong>")
                             : QStringLiteral("<em><strong>");
    }

    static QString close(QChar mark, qsizetype length)
    {
        if (mark == QLatin1Char('~'))
            return QStringLiteral("</s>");
        return length == 1   ? QStringLiteral("</em>")
               : length == 2 ? QStringLiteral("</strong>")
                             : QStringLiteral("</strong></em>");
    }

    // The "]" that closes the "[" at `at`, counting nested brackets, or -1. Matched once for
    // the whole text, so that many unclosed brackets cost one pass.
    qsizetype closingBracket(qsizetype at) const
    {
        if (!m_brackets) {
            m_brackets.emplace();
            QList<qsizetype> open;
            for (qsizetype i = 0; i < m_text.size();) {
                const qsizetype skipped = skipOpaque(i, m_text.size());
                if (skipped != i) {
                    i = skipped;
                    continue;
                }
                if (m_text.at(i) == QLatin1Char('['))
                    open.append(i);
                else if (m_text.at(i) == QLatin1Char(']') && !open.isEmpty())
                    m_brackets->add(open.takeLast(), i);
                ++i;
            }
            m_brackets->sort();
        }
        return m_brackets->value(at, -1);
    }

    // Where the link destination that starts at `start` ends: at the first white space or the
    // ")" that closes no "(" after `start`, or at the end of the text. Found for every "](" in
    // one pass, so that destinations that never close cost one pass too.
    qsizetype destinationEnd(qsizetype start) const
    {
        if (!m_destinations) {
            m_destinations.emplace();
            struct Open
            {
                qsizetype start;
                qsizetype depth;
            };
            QList<Open> open;
            qsizetype depth = 0;
            for (qsizetype i = 0; i < m_text.size(); ++i) {
                if (i >= 2 && m_text.at(i - 1) == QLatin1Char('(') &&
                    m_text.at(i - 2) == QLatin1Char(']'))
                    open.append({i, depth});
                const QChar c = m_text.at(i);
                if (c.isSpace()) {
                    for (const Open& each : std::as_const(open))
                        m_destinations->add(each.start, i);
                    open.clear();
                } else if (c == QLatin1Char('(')) {
                    ++depth;
                } else if (c == QLatin1Char(')')) {
                    while (!open.isEmpty() && open.last().depth == depth)
                        m_destinations->add(open.takeLast().start, i);
                    --depth;
                }
            }
            m_destinations->sort();
        }
        return m_destinations->value(start, m_text.size());
    }

    // A delimiter search: the mark, its run length and the end of the range searched.
    struct Search
    {
        QChar mark;
        qsizetype length;
        qsizetype to;
        friend bool operator==(const Search&, const Search&) = default;
        friend size_t qHash(const Search& search, size_t seed = 0)
        {
            return qHashMulti(seed, search.mark, search.length, search.to);
        }
    };

    void openAt(qsizetype at) const
    {
        if (m_openFrom < 0 || at < m_openFrom)
            m_openFrom = at;
    }

    const QString& m_text;
    mutable qsizetype m_openFrom = -1;
    // Where a search found no partner, per search.
    mutable QHash<Search, qsizetype> m_failed;
    // Both found on first use.
    mutable std::optional<PositionPairs> m_brackets;
    mutable std::optional<PositionPairs> m_destinations;
    // A link that would not open: its "]" and the ")" that ends its destination.
    struct Refused
    {
        qsizetype close;
        qsizetype end;
    };
    // The refused links around the place links are tried at, the innermost last.
    mutable QList<Refused> m_refused;
};

} // namespace

QString InlineMarkdown::html(const QString& text)
{
    return Renderer(text).render(0, text.size(), false);
}

namespace {

// Only carriage returns, which draw nothing, stand between the two positions.
bool onlyCarriageReturns(const QString& text, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (text.at(i) != QLatin1Char('\r'))
            return false;
    }
    return true;
}

struct Cuts
{
    QStringList paragraphs;
    // Where each paragraph but the last ends in the text: at the first break of its blank line.
    QList<qsizetype> ends;
    qsizetype openFrom = -1;
};

// The paragraphs of `text`; `afterBreak` when the text follows the first break of a blank line
// and so starts with the paragraph that line opens.
Cuts cutsOf(const QString& text, bool afterBreak)
{
    QList<Renderer::Break> breaks;
    const Renderer renderer(text);
    const QString whole = renderer.render(0, text.size(), false, &breaks);
    const auto adjacent = [&text](const Renderer::Break& first, const Renderer::Break& second) {
        return onlyCarriageReturns(text, first.source + 1, second.source);
    };
    Cuts cuts;
    cuts.openFrom = renderer.openFrom();
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < breaks.size(); ++i) {
        const bool blankBefore =
            i == 0 ? afterBreak && onlyCarriageReturns(text, 0, breaks.at(0).source)
                   : adjacent(breaks.at(i - 1), breaks.at(i));
        if (!adjacent(breaks.at(i), breaks.at(i + 1)) || blankBefore)
            continue;
        cuts.paragraphs.append(whole.mid(start, breaks.at(i).html - start));
        cuts.ends.append(breaks.at(i).source);
        start = breaks.at(i).html + QLatin1String("<br>").size();
    }
    cuts.paragraphs.append(whole.mid(start));
    return cuts;
}

} // namespace

QStringList InlineMarkdown::paragraphs(const QString& text)
{
    return cutsOf(text, false).paragraphs;
}

QStringList InlineMarkdown::Paragraphs::of(const QString& text)
{
    if (!text.startsWith(m_keptSource)) {
        m_keptSource.clear();
        m_kept.clear();
    }
    const qsizetype offset = m_keptSource.size();
    const Cuts cuts = cutsOf(text.sliced(offset), offset > 0);
    QStringList all = m_kept + cuts.paragraphs;
    // The paragraphs before the last cut that no mark before it spans stay as they are.
    for (qsizetype i = cuts.ends.size() - 1; i >= 0; --i) {
        if (cuts.openFrom < 0 || cuts.openFrom > cuts.ends.at(i)) {
            m_kept.append(cuts.paragraphs.first(i + 1));
            m_keptSource = text.first(offset + cuts.ends.at(i) + 1);
            break;
        }
    }
    return all;
}

bool InlineMarkdown::opens(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

QLabel* InlineMarkdown::label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    setUpLabel(*label);
    showHtml(*label, html(text));
    return label;
}

QString InlineMarkdown::richText(const QString& html)
{
    // pre-wrap keeps runs of spaces and tabs as typed while long lines still wrap.
    return QLatin1String("<div style=\"white-space: pre-wrap\">") + html + QLatin1String("</div>");
}

void InlineMarkdown::showHtml(QLabel& label, const QString& html)
{
    label.setText(richText(html));
}

void InlineMarkdown::follow(const QString& target)
{
    // The agent writes these links: the renderer links only what `opens` allows, and a click is
    // checked again before the desktop sees it.
    const QUrl url(target);
    if (opens(url))
        QDesktopServices::openUrl(url);
}

void InlineMarkdown::setUpLabel(QLabel& label)
{
    label.setTextFormat(Qt::RichText);
    label.setWordWrap(true);
    label.setTextInteractionFlags(Qt::TextBrowserInteraction);
    label.setOpenExternalLinks(false);
    QObject::connect(&label, &QLabel::linkActivated, &label, &follow);
}
