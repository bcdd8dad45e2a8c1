#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The server's times: RFC 3339 internet date-times, read strictly, and the form the client
// sends back (UTC, whole seconds, "Z").
namespace ISOTime {

// Nothing unless the whole text is "YYYY-MM-DDTHH:MM:SS", an optional fraction and "Z" or an
// offset "+HH:MM" / "-HH:MM". The result is in UTC, to the millisecond.
std::optional<QDateTime> date(const QString& text);

// `time` in UTC with whole seconds, such as "2025-03-01T12:00:00Z".
QString text(const QDateTime& time);

} // namespace ISOTime
