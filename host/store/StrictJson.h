#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// Readers for the host's own files, where a missing key or a value of another type makes the
// whole file unreadable: each throws Malformed instead of guessing.
namespace StrictJson {

struct Malformed
{};

// A key that may be left out; JSON null counts as left out.
std::optional<QJsonValue> optional(const QJsonObject& object, const QString& key);
QJsonValue required(const QJsonObject& object, const QString& key);

QString text(const QJsonValue& value);
bool flag(const QJsonValue& value);
QJsonObject object(const QJsonValue& value);
// A whole number that fits 64 bits.
qint64 integer(const QJsonValue& value);

// The UTC time `millis` milliseconds after 1970 began, to the nearest millisecond (other writers
// may leave a fraction); nothing for a number that is not finite or that no QDateTime holds.
std::optional<QDateTime> utcTime(double millis);

} // namespace StrictJson
