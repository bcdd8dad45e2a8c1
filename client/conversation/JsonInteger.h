#pragma once

#include <QJsonValue>
#include <limits>
#include <optional>

// A JSON number that is a whole number fitting 64 bits; booleans are not numbers here, unlike
// Record::number, because the agent protocol and the stored drafts keep the two apart.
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
