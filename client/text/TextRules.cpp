/*
 * Stateless helpers that count, cut, split, recase and compare strings. The grapheme functions
 * walk the text with a boundary finder whose positions are UTF-16 offsets, so a boundary can go
 * straight to left(). Comparison puts both sides through the same folding helper. New UUIDs pass
 * through uuidText, so they come out in upper case, while isUuid accepts either case.
 */
#include "client/text/TextRules.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUuid>

namespace TextRules {

namespace {

// Lower-case letters without their combining marks, so that comparisons ignore both.
QString folded(const QString& text)
{
    // Form D splits "é" into "e" and a combining accent, which the loop then drops; a letter
    // without a decomposition, such as "ø", stays as it is.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            result.append(c);
    }
    return result.toCaseFolded();
}

} // namespace

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and returns -1 past the end, so each boundary closes one cluster and
    // empty text counts 0.
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // A count beyond the text stops at its last boundary and returns it whole; zero or less
    // returns an empty string.
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

QString trimmed(const QString& text)
{
    return text.trimmed();
}

QString trimmedSpacesAndTabs(const QString& text)
{
    const auto isBlank = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QStringList lines(const QString& text)
{
    const auto isLineBreak = [](char16_t c) {
        // The range also takes in vertical tab and form feed.
        return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
    };
    QStringList result;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        if (!isLineBreak(c)) {
            ++i;
            continue;
        }
        result.append(text.mid(start, i - start));
        // In "a\r\nb" the index jumps from 1 to 3, giving "a" and "b" with no empty line between.
        const bool crlf = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        i += crlf ? 2 : 1;
        start = i;
    }
    // The rest is appended even when empty, so "a\n" gives "a" and "", and empty text gives one
    // empty line.
    result.append(text.mid(start));
    return result;
}

QString capitalizedWords(const QString& text)
{
    const QString lower = text.toLower();
    QString result;
    result.reserve(lower.size());
    bool atWordStart = true;
    for (qsizetype i = 0; i < lower.size();) {
        const qsizetype width = lower.at(i).isHighSurrogate() && i + 1 < lower.size() ? 2 : 1;
        const char32_t codePoint = width == 2 ? QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1))
                                              : lower.at(i).unicode();
        if (QChar::isSpace(codePoint)) {
            atWordStart = true;
            result.append(QStringView(lower).mid(i, width));
        } else if (atWordStart) {
            // Whatever follows white space ends the word start, letter or not, so "3D" becomes
            // "3d".
            atWordStart = false;
            const char32_t title = QChar::toTitleCase(codePoint);
            result.append(QString::fromUcs4(&title, 1));
        } else {
            result.append(QStringView(lower).mid(i, width));
        }
        i += width;
    }
    return result;
}

bool containsFolded(const QString& text, const QString& search)
{
    // A search that folds to nothing is found in every text.
    return folded(text).contains(folded(search));
}

bool isUuid(const QString& text)
{
    // \z refuses a trailing line feed, which $ would let through.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    return pattern.match(text).hasMatch();
}

QString newUuid()
{
    return uuidText(QUuid::createUuid());
}

QString uuidText(const QString& uuid)
{
    return uuid.toUpper();
}

QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace TextRules
