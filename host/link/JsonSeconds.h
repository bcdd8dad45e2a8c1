#pragma once

#include <QJsonValue>
#include <chrono>

// A JSON number of seconds as milliseconds, or `fallback` when the value is not a number.
// Absurd numbers are clamped so that they cannot overflow later arithmetic.
std::chrono::milliseconds jsonSeconds(const QJsonValue& value, std::chrono::milliseconds fallback);
