/*
 * Passes the alert switch through to Alerts without keeping a copy, so `changed` comes from the
 * report of Alerts and not from the setter.
 */
#include "app/settings/NotificationSettings.h"

#include "app/workspace/Alerts.h"

NotificationSettings::NotificationSettings(Alerts& alerts, std::function<void()> openEmail,
                                           QObject* parent)
    : QObject(parent), m_alerts(alerts), m_openEmail(std::move(openEmail))
{
    // A change made elsewhere, the account sheet's switch included, shows here too.
    connect(&m_alerts, &Alerts::changed, this, [this](Alerts::Changes changes) {
        if (changes & Alerts::LiveAlerts)
            Q_EMIT changed();
    });
}

bool NotificationSettings::liveAlerts() const
{
    return m_alerts.liveAlerts();
}

void NotificationSettings::setLiveAlerts(bool on)
{
    m_alerts.configure(on);
}

void NotificationSettings::openEmail()
{
    // Calling an empty std::function throws, so without a callback the click does nothing.
    if (m_openEmail)
        m_openEmail();
}
