/*
 * Splits a post's text into code pieces and prose pieces, with the prose rendered to HTML
 * paragraphs and gathered into runs. A Maker keeps the segments and pieces of its last call, so a
 * prose segment that is equal at the same index reuses its piece, while the free function starts
 * with an empty Maker and renders everything.
 */
#include "app/conversation/posts/TextPieces.h"

#include "app/conversation/markdown/InlineMarkdown.h"

#include <utility>

namespace {

// Runs are cut from the start, so text streaming in at the end leaves the runs before its own
// run as they were.
QStringList runs(const QStringList& paragraphs)
{
    QStringList cut;
    QString run;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i == 0) {
            run = paragraphs.at(i);
        } else if (run.size() >= TextPieces::runLength) {
            // The length is tested before joining, so a run may pass 200: paragraphs of 150, 60
            // and 40 characters give one run of 150 + 4 + 60 = 214 and a second of 40.
            cut.append(std::exchange(run, paragraphs.at(i)));
        } else {
            run += QLatin1String("<br>") + paragraphs.at(i);
        }
    }
    // No paragraphs still give one empty run, so a prose piece has at least one text.
    cut.append(run);
    return cut;
}

} // namespace

QList<TextPieces::Piece> TextPieces::pieces(const QString& text)
{
    return Maker().pieces(text);
}

QList<TextPieces::Piece> TextPieces::Maker::pieces(const QString& text)
{
    QList<FormattedText::Segment> segments = FormattedText::segments(text);
    QList<Piece> drawn;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const FormattedText::Segment& segment = segments.at(i);
        if (segment.code)
            drawn.append({true, {segment.text}});
        else if (i < m_segments.size() && m_segments.at(i) == segment)
            drawn.append(m_made.at(i));
        else
            drawn.append({false, runs(m_paragraphs.of(segment.text))});
    }
    // Both lists are replaced together because the reuse above reads them by the same index.
    m_segments = std::move(segments);
    m_made = drawn;
    return drawn;
}
