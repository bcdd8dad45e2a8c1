#pragma once

#include <QObject>
#include <functional>

class Alerts;

// The "Notifications" page: the in-app chat alerts of this account on this computer, and the
// way to the e-mail page for alerts while the app is closed.
class NotificationSettings : public QObject
{
    Q_OBJECT

public:
    // `openEmail` opens the settings on their "Email notifications" tab.
    NotificationSettings(Alerts& alerts, std::function<void()> openEmail,
                         QObject* parent = nullptr);

    bool liveAlerts() const;
    void setLiveAlerts(bool on);
    void openEmail();

Q_SIGNALS:
    void changed();

private:
    Alerts& m_alerts;
    std::function<void()> m_openEmail;
};
