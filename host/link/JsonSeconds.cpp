#include "host/link/JsonSeconds.h"

#include <algorithm>
#include <cmath>

std::chrono::milliseconds jsonSeconds(const QJsonValue& value, std::chrono::milliseconds fallback)
{
    if (!value.isDouble())
        return fallback;
    // About 30,000 years either way: far past any real answer, far below qint64's range.
    constexpr double limit = 1e12;
    const double seconds = std::clamp(value.toDouble(), -limit, limit);
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}
