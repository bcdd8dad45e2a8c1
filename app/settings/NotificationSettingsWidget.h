#pragma once

#include "app/settings/NotificationSettings.h"

#include <QWidget>

class QCheckBox;

// The "Notifications" page as drawn.
class NotificationSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    NotificationSettingsWidget(Alerts& alerts, std::function<void()> openEmail,
                               QWidget* parent = nullptr);

    NotificationSettings& settings() const { return *m_settings; }

private:
    void redraw();

    NotificationSettings* m_settings;
    QCheckBox* m_alerts;
};
