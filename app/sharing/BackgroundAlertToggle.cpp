/*
 * Switches background alerts one request at a time: want ignores calls while busy, and apply
 * signals again once the switch has ended.
 */
#include "app/sharing/BackgroundAlertToggle.h"

#include "app/share/BackgroundAlerts.h"
#include "client/async/TaskSlot.h"

BackgroundAlertToggle::BackgroundAlertToggle(BackgroundAlerts& alerts, QObject* parent)
    : QObject(parent), m_alerts(alerts), m_on(alerts.enabled())
{}

void BackgroundAlertToggle::want(bool on)
{
    if (m_busy)
        return;
    m_busy = true;
    Q_EMIT changed();
    runDetached(apply(on), QStringLiteral("Switching background alerts"));
}

QCoro::Task<void> BackgroundAlertToggle::apply(bool on)
{
    const QPointer<BackgroundAlertToggle> alive = this;
    BackgroundAlerts& alerts = m_alerts;
    std::optional<QString> problem;
    if (on) {
        problem = co_await alerts.enable();
    } else {
        problem = alerts.disable();
    }
    if (!alive)
        co_return;
    m_problem = problem;
    // Read back instead of taken from the request, since permission or saving may have failed and
    // left the state as it was.
    m_on = alerts.enabled();
    m_busy = false;
    Q_EMIT changed();
}
