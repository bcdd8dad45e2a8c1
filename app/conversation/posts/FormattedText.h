#pragma once

#include <QList>
#include <QString>

// A post's text cut into prose and code at every three backticks, wherever they stand: the
// pieces alternate prose, code, prose, so an unclosed fence makes the rest of the text code.
namespace FormattedText {

struct Segment
{
    // The position in the cut text; prose has even numbers, code odd ones.
    int number = 0;
    bool code = false;
    // Prose as typed (markdown source); code without its fence's language tag.
    QString text;

    friend bool operator==(const Segment&, const Segment&) = default;
};

// The segments that are drawn: every code segment (also an empty one) and every prose segment
// that is not empty once line breaks are trimmed from its ends.
QList<Segment> segments(const QString& text);

} // namespace FormattedText
