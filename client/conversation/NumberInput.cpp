/*
 * Reads the numbers of an input block and hands out a NumberInput only when they fit together.
 * Each key is first read on its own, then defaults are filled in and the range is checked.
 */
#include "client/conversation/NumberInput.h"

#include "client/api/Record.h"

#include <cmath>
#include <limits>

namespace {

// Absent keys are allowed; a present key that is not a finite number spoils the whole input.
struct Reading
{
    bool valid = true;
    std::optional<double> value;
};

Reading readNumber(const Record& block, const char* key)
{
    const QJsonValue value = block.fields().value(QLatin1String(key));
    // Only a missing key counts as absent; an explicit null is present but not a number, so it
    // spoils the input.
    if (value.isUndefined())
        return {};
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return {false, std::nullopt};
    return {true, value.toDouble()};
}

} // namespace

std::optional<NumberInput> NumberInput::read(const Record& block)
{
    const Reading value = readNumber(block, "value");
    const Reading min = readNumber(block, "min");
    const Reading max = readNumber(block, "max");
    const Reading step = readNumber(block, "step");
    if (!value.valid || !min.valid || !max.valid || !step.valid)
        return std::nullopt;

    // A missing step means 1. A missing value passed the reading above and is refused here.
    const double increment = step.value.value_or(1);
    if (!(increment > 0) || !value.value)
        return std::nullopt;
    if (block.text(QStringLiteral("kind")) == QLatin1String("slider") && (!min.value || !max.value))
        return std::nullopt;

    const double lower = min.value.value_or(std::numeric_limits<double>::lowest());
    const double upper = max.value.value_or(std::numeric_limits<double>::max());
    // The bounds are inclusive but must differ: with 0 to 10, a value of 10 passes and 11 does
    // not, and 5 to 5 is refused.
    if (!(lower < upper) || *value.value < lower || *value.value > upper)
        return std::nullopt;
    return NumberInput(*value.value, increment, lower, upper);
}
