/*
 * Parses diff text in one pass, holding the current hunk's header, its lines so far and the line
 * counts still owed. A "@@" or "diff " line closes the hunk before it, and the end of the text
 * closes the last one. The counts decide where a hunk's content ends, so text after it is dropped
 * until the next header.
 */
#include "host/files/Git.h"

#include <QJsonObject>

namespace {

constexpr qsizetype lineLimit = 16384;

// The first `limit` code points, never half a surrogate pair.
QString cut(QStringView line)
{
    // UTF-16 units are at least as many as code points, so a line this short needs no counting.
    if (line.size() <= lineLimit)
        return line.toString();
    qsizetype end = 0;
    for (qsizetype count = 0; count < lineLimit && end < line.size(); ++count)
        end += (line[end].isHighSurrogate() && end + 1 < line.size()) ? 2 : 1;
    return line.left(end).toString();
}

// "-3,2" → (3, 2); a missing count is 1, a missing start 0.
void readRange(QStringView field, QList<qint64>& header)
{
    QList<qint64> numbers;
    for (QStringView piece : field.mid(1).split(u',')) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        // toLongLong() alone would also accept a sign, so the piece must begin with a digit.
        if (ok && !piece.isEmpty() && piece.front().isDigit())
            numbers.append(number);
    }
    header.append(numbers.value(0, 0));
    header.append(numbers.size() > 1 ? numbers[1] : 1);
}

QList<qint64> readHeader(QStringView line)
{
    QList<qint64> header;
    const QList<QStringView> fields = line.split(u' ', Qt::SkipEmptyParts);
    // "@@ -3,2 +3,4 @@ int f()" gives [3, 2, 3, 4]; the text after the two ranges is ignored. With
    // a range missing the list stays shorter than 4, and the hunk is skipped.
    for (qsizetype index = 1; index <= 2 && index < fields.size(); ++index)
        readRange(fields[index], header);
    return header;
}

} // namespace

QJsonArray Git::hunks(const QString& text)
{
    QJsonArray result;
    QList<qint64> header;
    QJsonArray lines;
    // What the header promised and has not been seen yet: once both are used up, the hunk is
    // over, so the next file's "---" and "+++" lines never land in it.
    qint64 oldLeft = 0;
    qint64 newLeft = 0;

    const auto finish = [&] {
        // Also false before the first hunk and after a "diff " line, when there is nothing to
        // emit.
        if (header.size() == 4) {
            result.append(QJsonObject{{QStringLiteral("oldStart"), header[0]},
                                      {QStringLiteral("oldLines"), header[1]},
                                      {QStringLiteral("newStart"), header[2]},
                                      {QStringLiteral("newLines"), header[3]},
                                      {QStringLiteral("lines"), lines}});
        }
        lines = QJsonArray();
    };

    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.startsWith(u"@@")) {
            finish();
            header = readHeader(line);
            oldLeft = header.size() == 4 ? header[1] : 0;
            newLeft = header.size() == 4 ? header[3] : 0;
            continue;
        }
        if (line.startsWith(u"diff ")) {
            finish();
            header.clear();
            oldLeft = newLeft = 0;
            continue;
        }
        if (header.size() != 4 || line.isEmpty())
            continue;
        const QChar marker = line.front();
        // The marker for a missing final newline belongs to neither side's count and may follow
        // the last counted line, so it is handled before the counts are tested.
        if (marker == u'\\') {
            lines.append(cut(line));
            continue;
        }
        if (marker != u' ' && marker != u'+' && marker != u'-')
            continue;
        // "@@ -1 +1,2 @@" owes 1 old and 2 new lines: " a" leaves 0 and 1, "+b" leaves 0 and 0,
        // and a following "--- x" is skipped here.
        if (oldLeft <= 0 && newLeft <= 0)
            continue;
        lines.append(cut(line));
        if (marker != u'+')
            --oldLeft;
        if (marker != u'-')
            --newLeft;
    }
    finish();
    return result;
}
