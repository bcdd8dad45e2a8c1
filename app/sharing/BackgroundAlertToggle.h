#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcorotask.h>

class BackgroundAlerts;

// The switch "Alerts in the background": keeps its old position, disabled, while a change is
// applied, then shows what the stored state gives.
class BackgroundAlertToggle : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundAlertToggle(BackgroundAlerts& alerts, QObject* parent = nullptr);

    bool on() const { return m_on; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& problem() const { return m_problem; }

    // The person moved the switch.
    void want(bool on);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> apply(bool on);

    BackgroundAlerts& m_alerts;
    bool m_on;
    bool m_busy = false;
    std::optional<QString> m_problem;
};
