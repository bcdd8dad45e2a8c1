#include "app/conversation/posts/FormattedText.h"

#include <QStringList>

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Spaces and tabs at the ends stay: they can be part of code.
QString trimLineBreaks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isLineBreak(text.at(start)))
        ++start;
    while (end > start && isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// A fence that is followed directly by a line break has no language tag, so its first line is
// code; that has to be decided before the line breaks at the ends are trimmed away.
QString code(const QString& segment)
{
    const bool tagged = !segment.isEmpty() && !isLineBreak(segment.front());
    const QString trimmed = trimLineBreaks(segment);
    if (!tagged)
        return trimmed;
    const qsizetype lineFeed = trimmed.indexOf(QLatin1Char('\n'));
    return lineFeed < 0 ? trimmed : trimmed.mid(lineFeed + 1);
}

} // namespace

QList<FormattedText::Segment> FormattedText::segments(const QString& text)
{
    const QStringList pieces = text.split(QStringLiteral("```"));
    QList<Segment> drawn;
    for (qsizetype number = 0; number < pieces.size(); ++number) {
        const bool isCode = number % 2 == 1;
        if (isCode) {
            drawn.append({int(number), true, code(pieces.at(number))});
            continue;
        }
        const QString prose = trimLineBreaks(pieces.at(number));
        if (!prose.isEmpty())
            drawn.append({int(number), false, prose});
    }
    return drawn;
}
