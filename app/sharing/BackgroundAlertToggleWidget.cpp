/*
 * Ties a checkbox, a caption and a problem line to a BackgroundAlertToggle. A move of the switch
 * goes to want(), and redraw() then copies on(), busy() and problem() back into the widgets, as it
 * also does on the toggle's changed() signal.
 */
#include "app/sharing/BackgroundAlertToggleWidget.h"

#include "app/kit/Problem.h"
#include "app/settings/SettingsLook.h"
#include "app/sharing/BackgroundAlertToggle.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

BackgroundAlertToggleWidget::BackgroundAlertToggleWidget(BackgroundAlerts& alerts, QWidget* parent)
    : QWidget(parent), m_toggle(new BackgroundAlertToggle(alerts, this)),
      m_switch(new QCheckBox(QStringLiteral("Alerts in the background"), this)),
      m_problem(new Problem(this))
{
    setObjectName(QStringLiteral("background-alert-toggle"));
    m_switch->setObjectName(QStringLiteral("background-alerts"));
    m_problem->setObjectName(QStringLiteral("background-alerts-problem"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_switch);
    column->addWidget(SettingsLook::caption(QStringLiteral(
        "While Velquarin Voda runs in the background, it checks every minute and shows a "
        "notification once for a finished reply, a question or a new Inbox item.")));
    column->addWidget(m_problem);
    // The switch only asks; its position follows what was stored.
    connect(m_switch, &QCheckBox::toggled, m_toggle, [this](bool on) {
        m_toggle->want(on);
        // Puts the box back to what on() gives right away, whether or not want() has emitted
        // changed().
        redraw();
    });
    connect(m_toggle, &BackgroundAlertToggle::changed, this, &BackgroundAlertToggleWidget::redraw);
    redraw();
}

void BackgroundAlertToggleWidget::redraw()
{
    // Without the blocker setChecked() would emit toggled(), and a mere redraw would ask for a
    // change through want().
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(m_toggle->on());
    m_switch->setEnabled(!m_toggle->busy());
    m_problem->setText(m_toggle->problem());
}
