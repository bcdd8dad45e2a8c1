#pragma once

#include "app/conversation/posts/TextPieces.h"

#include <QList>
#include <QString>

class QWidget;

// Draws a post's text as sibling widgets, one per piece, for the caller's own layout: prose as
// selectable rich text that wraps, code as a CodeBlock. Links open in the desktop's handler only
// when they are web or mail links.
namespace FormattedTextWidget {

QWidget* widget(const TextPieces::Piece& piece, bool red);
// Shows `piece` in a widget made for an earlier piece, in place; false when the widget is of
// another kind and a new one has to be made.
bool update(QWidget& widget, const TextPieces::Piece& piece);

} // namespace FormattedTextWidget
