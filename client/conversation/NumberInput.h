#pragma once

#include <optional>

class Record;

// The checked numbers of a slider or stepper in a visual block: a value inside its range and a
// positive step. Blocks whose numbers are unusable get no input at all, never a clamped one.
class NumberInput
{
public:
    // Nothing when a number is missing, not a finite JSON number, or out of its range.
    static std::optional<NumberInput> read(const Record& block);

    double value() const { return m_value; }
    double step() const { return m_step; }
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }

    friend bool operator==(const NumberInput&, const NumberInput&) = default;

private:
    NumberInput(double value, double step, double lower, double upper)
        : m_value(value), m_step(step), m_lower(lower), m_upper(upper)
    {}

    double m_value;
    double m_step;
    double m_lower;
    double m_upper;
};
