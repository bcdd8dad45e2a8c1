#pragma once

#include <QDateTime>
#include <QString>

// The one wording of server timestamps.
namespace Words {

// An ISO 8601 date-time (with or without fractional seconds) as the locale's abbreviated date
// and short time in the local time zone; any other text unchanged, and "" as "—".
QString date(const QString& text);
// `time` as the locale's abbreviated date and short time, in the zone it carries.
QString moment(const QDateTime& time);

} // namespace Words
