#pragma once

#include <QString>

// A composed line as a person reads it: without the invisible marks that keep a name's
// direction apart from the words around it (U+2068, U+2069) and a line's in our direction
// (U+200E, U+200F).
inline QString asRead(QString text)
{
    for (const char16_t mark : {u'\u2068', u'\u2069', u'\u200E', u'\u200F'})
        text.remove(QChar(mark));
    return text;
}
