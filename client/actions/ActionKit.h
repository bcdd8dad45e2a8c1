#pragma once

#include <QString>
#include <optional>

class Record;

// What every request action shares: its refusals and the strict reads of the records it
// guards. A refusal is a VudiError with status 0 and no code, thrown before anything is sent.
namespace ActionKit {

// Throws the refusal `sentence` unless `condition` holds.
void require(bool condition, const QString& sentence);

// True only for a JSON true; the text "true" or the number 1 do not grant anything.
bool isTrue(const Record& record, const QString& key);
// Only a JSON number that is an exact whole number; a boolean is not a revision.
std::optional<qint64> wholeNumber(const Record& record, const QString& key);

// Exactly 64 hexadecimal digits in either case: a SHA-256 digest as text.
bool isHexDigest(const QString& text);

// A record id that must be a UUID, ready to join a request path; refuses with `sentence`.
QString uuidSegment(const QString& id, const QString& sentence);

} // namespace ActionKit
