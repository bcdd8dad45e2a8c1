/*
 * Checks each JSON value's type before converting it, since Qt's own conversions would quietly
 * return a default for a wrong type. Lookups by key feed their result to the typed readers, and a
 * mismatch leaves as Malformed.
 */
#include "host/store/StrictJson.h"

#include "client/api/JsonInteger.h"

#include <cmath>

namespace StrictJson {

std::optional<QJsonValue> optional(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

// A key present with null throws just like a missing one.
QJsonValue required(const QJsonObject& object, const QString& key)
{
    const std::optional<QJsonValue> value = optional(object, key);
    if (!value)
        throw Malformed();
    return *value;
}

QString text(const QJsonValue& value)
{
    if (!value.isString())
        throw Malformed();
    return value.toString();
}

bool flag(const QJsonValue& value)
{
    if (!value.isBool())
        throw Malformed();
    return value.toBool();
}

QJsonObject object(const QJsonValue& value)
{
    if (!value.isObject())
        throw Malformed();
    return value.toObject();
}

qint64 integer(const QJsonValue& value)
{
    const std::optional<qint64> number = jsonInteger(value);
    if (!number)
        throw Malformed();
    return *number;
}

// Unlike the readers above, reports a bad number by returning nothing, so the caller decides.
// Halves round away from zero: 1500.5 becomes 1501.
std::optional<QDateTime> utcTime(double millis)
{
    // Beyond this the rounding below would overflow 64 bits.
    if (!std::isfinite(millis) || std::fabs(millis) >= 9.2e18)
        return std::nullopt;
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(millis)), Qt::UTC);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace StrictJson
