#include "client/stores/StoredTime.h"

#include <cmath>

namespace StoredTime {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 referenceMs = 978'307'200'000;
// Far beyond any real date, and small enough that milliseconds fit 64 bits with room to spare.
constexpr double limitSeconds = 1e13;

} // namespace

QJsonValue toJson(const QDateTime& time)
{
    return double(time.toMSecsSinceEpoch() - referenceMs) / 1000.0;
}

std::optional<QDateTime> fromJson(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds) || std::fabs(seconds) > limitSeconds)
        return std::nullopt;
    const qint64 ms = std::llround(seconds * 1000.0) + referenceMs;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace StoredTime
