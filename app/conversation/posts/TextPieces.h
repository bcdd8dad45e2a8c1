#pragma once

#include "app/conversation/markdown/InlineMarkdown.h"
#include "app/conversation/posts/FormattedText.h"

#include <QList>
#include <QString>
#include <QStringList>

// A post's text as the pieces that are drawn one widget each: every code segment, and every
// prose segment as HTML cut into runs of whole paragraphs. An answer that streams in then lays
// out only its last run again, while the runs before it keep their layout.
namespace TextPieces {

// The HTML a prose run gathers before a paragraph that follows starts a new run.
constexpr qsizetype runLength = 200;

struct Piece
{
    bool code = false;
    // Code: the block's text, alone. Prose: the runs, which joined with "<br>" are the
    // segment's HTML; the runs after the first start on the blank line that cut them.
    QStringList texts;

    friend bool operator==(const Piece&, const Piece&) = default;
};

QList<Piece> pieces(const QString& text);

// Makes the pieces of one post's text again as it changes: a prose segment made the time before
// is not rendered again, so an answer streaming in renders only its last segment.
class Maker
{
public:
    QList<Piece> pieces(const QString& text);
    // The pieces made last; none before the first.
    const QList<Piece>& made() const { return m_made; }

private:
    QList<FormattedText::Segment> m_segments;
    QList<Piece> m_made;
    // Of the prose segment that last changed, which is the one text streams into.
    InlineMarkdown::Paragraphs m_paragraphs;
};

} // namespace TextPieces
