#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <optional>

// Times in the JSON that the client stores and shares with other programs: a number of seconds
// (with fraction) since 2001-01-01 00:00:00 UTC. Those programs and earlier versions read and
// write the same numbers, so the form must not drift.
namespace StoredTime {

QJsonValue toJson(const QDateTime& time);
// Only a JSON number within the range of QDateTime reads as a time.
std::optional<QDateTime> fromJson(const QJsonValue& value);

} // namespace StoredTime
