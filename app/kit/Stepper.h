#pragma once

#include <QSpinBox>

// A stepper over a fixed range that shows a loaded number outside it as it is: the person's
// steps and typing only ever land inside the range, so a stored 9 steps down to 6, never to 8.
class Stepper : public QSpinBox
{
    Q_OBJECT

public:
    Stepper(int lowest, int highest, QWidget* parent = nullptr);

    // Shows `value` without signalling a change, unclamped.
    void showLoaded(int value);

    QValidator::State validate(QString& input, int& position) const override;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_lowest;
    int m_highest;
};
