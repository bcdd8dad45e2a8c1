#include "app/conversation/posts/TextPieces.h"

#include "app/conversation/markdown/InlineMarkdown.h"
#include "app/conversation/posts/FormattedText.h"

#include <utility>

namespace {

// Runs are cut from the start, so text streaming in at the end leaves the runs before its own
// run as they were.
QStringList runs(const QString& prose)
{
    QStringList cut;
    QString run;
    const QStringList paragraphs = InlineMarkdown::paragraphs(prose);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i == 0) {
            run = paragraphs.at(i);
        } else if (run.size() >= TextPieces::runLength) {
            cut.append(std::exchange(run, paragraphs.at(i)));
        } else {
            run += QLatin1String("<br>") + paragraphs.at(i);
        }
    }
    cut.append(run);
    return cut;
}

} // namespace

QList<TextPieces::Piece> TextPieces::pieces(const QString& text)
{
    QList<Piece> drawn;
    for (const FormattedText::Segment& segment : FormattedText::segments(text)) {
        if (segment.code)
            drawn.append({true, {segment.text}});
        else
            drawn.append({false, runs(segment.text)});
    }
    return drawn;
}
