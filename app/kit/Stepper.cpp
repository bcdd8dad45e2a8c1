#include "app/kit/Stepper.h"

#include <QSignalBlocker>
#include <algorithm>

Stepper::Stepper(int lowest, int highest, QWidget* parent)
    : QSpinBox(parent), m_lowest(lowest), m_highest(highest)
{
    setRange(lowest, highest);
}

void Stepper::showLoaded(int value)
{
    const QSignalBlocker quiet(this);
    setRange(std::min(m_lowest, value), std::max(m_highest, value));
    setValue(value);
}

QValidator::State Stepper::validate(QString& input, int& position) const
{
    const QValidator::State state = QSpinBox::validate(input, position);
    if (state != QValidator::Acceptable)
        return state;
    // Only the loaded number itself may stand outside the range.
    const int typed = valueFromText(input);
    const bool inRange = typed >= m_lowest && typed <= m_highest;
    return inRange || typed == value() ? state : QValidator::Intermediate;
}

void Stepper::stepBy(int steps)
{
    const qint64 wanted = qint64(value()) + qint64(steps) * singleStep();
    // The range stays as wide as shown: narrowing it here would clamp the stored number that a
    // listener may show again on this change, and signal a second change.
    setValue(int(std::clamp<qint64>(wanted, m_lowest, m_highest)));
    selectAll();
}

QAbstractSpinBox::StepEnabled Stepper::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    StepEnabled enabled = StepNone;
    if (value() < m_highest)
        enabled |= StepUpEnabled;
    if (value() > m_lowest)
        enabled |= StepDownEnabled;
    return enabled;
}
