#include "host/session/Graphemes.h"

#include <QTextBoundaryFinder>

QString firstGraphemes(const QString& text, qsizetype count)
{
    // Each grapheme is at least one code unit, so a short text needs no walk.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < count && finder.toNextBoundary() != -1)
        ++seen;
    return seen < count ? text : text.left(finder.position());
}
