#pragma once

#include <QJsonValue>
#include <optional>

// A JSON number that is whole and fits 64 bits, else nothing.
std::optional<qint64> jsonInteger(const QJsonValue& value);
