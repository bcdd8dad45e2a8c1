#pragma once

#include <QString>
#include <optional>

// A whole number as a person types it (a port): an optional sign and ASCII digits, nothing
// else, within the range of qint64. Anything else, spaces included, is no number.
std::optional<qint64> typedNumber(const QString& text);
