#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

// Server text placed inside a line of our own ("“%1” · %2", "%1 by %2") keeps its place: each
// value is isolated (U+2068 … U+2069), so a right-to-left name, or one that ends in digits,
// never reorders the quotes, separators and words around it.

// `text` as one isolated run.
QString isolated(const QString& text);
// `pattern` with %1, %2, … replaced by the isolated values, in one pass, so that a value holding
// "%1" stays as written.
QString composed(const QString& pattern, std::initializer_list<QString> values);
QString composed(const QString& pattern, const QStringList& values);
// The isolated parts joined by `separator` (" · "), the empty ones left out.
QString joined(const QStringList& parts, const QString& separator = QStringLiteral(" \u00B7 "));
// The application's direction, for a line that a text document would lay out in another: a
// document finds a line's direction from its first letter, inside an isolate or not, so a line
// of ours that begins with an isolated right-to-left name would be laid out right to left. None
// where the document's own choice is the line's.
std::optional<Qt::LayoutDirection> ourDirectionKept(const QString& line);
// `text` with the mark of our direction in front of each line that needs it (ourDirectionKept).
// For a dialog's text, whose lines have no direction of their own to set.
QString inOurDirection(const QString& text);
