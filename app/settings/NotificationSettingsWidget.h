#pragma once

#include "app/settings/NotificationSettings.h"

#include <QList>
#include <QWidget>

class QCheckBox;

// The "Notifications" page as drawn.
class NotificationSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    // `switches` go below the in-app alert switch.
    NotificationSettingsWidget(Alerts& alerts, std::function<void()> openEmail,
                               QList<QWidget*> switches = {}, QWidget* parent = nullptr);

    NotificationSettings& settings() const { return *m_settings; }

private:
    void redraw();

    NotificationSettings* m_settings;
    QCheckBox* m_alerts;
};
