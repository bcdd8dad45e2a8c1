#pragma once

#include <QObject>
#include <chrono>

class QSocketNotifier;

// Rings once the boot clock (CLOCK_BOOTTIME) reaches a moment. That clock also counts the time
// the computer spends suspended, so a wait that spans a suspend ends on time after the resume
// instead of waiting out what was left of it, as Qt's timers do. A kernel timer measures it.
class BootAlarm : public QObject
{
    Q_OBJECT

public:
    explicit BootAlarm(QObject* parent = nullptr);
    ~BootAlarm() override;

    // The boot clock now.
    static std::chrono::nanoseconds now();

    // Rings at `moment` of the boot clock, at once when it has passed. False when the system
    // has no timer to give (out of file descriptors): the caller waits some other way.
    bool set(std::chrono::nanoseconds moment);

Q_SIGNALS:
    void rang();

private:
    void ring();

    int m_timer = -1;
    QSocketNotifier* m_notifier = nullptr;
};
