#pragma once

#include <QJsonValue>
#include <optional>

// Lenient reading of Vudi's frames: a field of another JSON type counts as absent.
namespace FrameFields {

// A JSON number that is a whole number.
inline std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const qint64 whole = value.toInteger();
    if (double(whole) != value.toDouble())
        return std::nullopt;
    return whole;
}

} // namespace FrameFields
