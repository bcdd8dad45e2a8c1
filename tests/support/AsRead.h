#pragma once

#include <QString>

// A composed line as a person reads it: without the invisible marks that keep a name's
// direction apart from the words around it (U+2068, U+2069).
inline QString asRead(QString text)
{
    return text.remove(QChar(0x2068)).remove(QChar(0x2069));
}
