#pragma once

#include <QAccessibleWidget>

// What assistive tools are told of a problem line: an alert, so that a screen reader speaks it
// as it appears rather than waiting for the listener to come across it.
class ProblemAccessible : public QAccessibleWidget
{
public:
    explicit ProblemAccessible(QWidget* widget);

    QString text(QAccessible::Text kind) const override;
};
