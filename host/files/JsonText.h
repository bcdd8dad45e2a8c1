#pragma once

#include <QByteArray>
#include <QString>

// Compact JSON text written straight into a buffer, byte for byte as QJsonDocument's compact
// form writes the same values, for answers too large to build as objects first.
namespace JsonText {

// `text` as a JSON string, quotes included.
void appendString(QByteArray& out, const QString& text);
// The same for text known to be ASCII, written from its bytes without a detour through UTF-16.
void appendAsciiString(QByteArray& out, QByteArrayView ascii);
void appendInteger(QByteArray& out, qint64 value);

} // namespace JsonText
