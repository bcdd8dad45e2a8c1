#pragma once

#include <QJsonValue>
#include <limits>
#include <optional>

// A JSON number that is a whole number fitting 64 bits (3 and 3.0, not 3.5); booleans are not
// numbers here. Record::number builds on it and adds booleans as 1 and 0.
inline std::optional<qint64> jsonInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 whole = value.toInteger(sentinel);
    if (whole == sentinel && value.toDouble() != static_cast<double>(sentinel))
        return std::nullopt;
    return whole;
}
