#pragma once

#include <QString>
#include <QStringList>

class QUuid;

// Text rules shared by every part of the client. "Characters" as a person counts them are
// extended grapheme clusters, never bytes or UTF-16 units.
namespace TextRules {

qsizetype graphemeCount(const QString& text);
// The first `count` user-perceived characters; never splits a cluster or a surrogate pair.
QString graphemePrefix(const QString& text, qsizetype count);

// Without white space and line breaks at both ends.
QString trimmed(const QString& text);
// Without spaces and tabs at both ends; line breaks stay.
QString trimmedSpacesAndTabs(const QString& text);
// The text split at every line break: "\r\n" as one, a lone "\r", "\n" and Unicode's others.
QStringList lines(const QString& text);

// Every word's first letter upper case and the rest lower case ("needs input" → "Needs Input").
// Words are separated by white space only, so "needs_input" stays one word.
QString capitalizedWords(const QString& text);

// Whether `text` contains `search` when case and diacritics are ignored ("Café" holds "cafe").
bool containsFolded(const QString& text, const QString& search);

// Canonical UUID text only: 8-4-4-4-12 hexadecimal digits, no braces.
bool isUuid(const QString& text);
// A new random UUID as upper-case text without braces.
QString newUuid();
// The upper-case form of UUID text.
QString uuidText(const QString& uuid);
QString uuidText(const QUuid& uuid);

} // namespace TextRules
