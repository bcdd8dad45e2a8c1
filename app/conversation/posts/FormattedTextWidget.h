#pragma once

#include <QList>
#include <QString>

class QWidget;

// Draws a post's text as sibling widgets, one per drawn segment, for the caller's own layout:
// prose as selectable rich text that wraps, code as a CodeBlock. Links open in the desktop's
// handler only when they are web or mail links.
namespace FormattedTextWidget {

QList<QWidget*> widgets(const QString& text, bool red);

} // namespace FormattedTextWidget
