#pragma once

#include <QWidget>

class BackgroundAlerts;
class BackgroundAlertToggle;
class QCheckBox;
class Problem;

// The switch "Alerts in the background" with its footnote and its red problem line.
class BackgroundAlertToggleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BackgroundAlertToggleWidget(BackgroundAlerts& alerts, QWidget* parent = nullptr);

    BackgroundAlertToggle& toggle() const { return *m_toggle; }

private:
    void redraw();

    BackgroundAlertToggle* m_toggle;
    QCheckBox* m_switch;
    Problem* m_problem;
};
