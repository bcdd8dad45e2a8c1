#include "client/async/Clock.h"

#include "client/async/BootAlarm.h"
#include "client/async/DeleteLater.h"
#include "client/async/Wakeup.h"

#include <QTimer>
#include <algorithm>

namespace {

class SystemClock final : public Clock
{
public:
    SystemClock() : m_started(BootAlarm::now()) {}

    std::chrono::milliseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(BootAlarm::now() - m_started);
    }

    QDateTime wallTime() const override { return QDateTime::currentDateTimeUtc(); }

    // On the boot clock, which runs on while the computer is suspended: a wait of 8 s that a
    // suspend of 6 s interrupts ends 2 s after the resume.
    QCoro::Task<void> sleep(std::chrono::milliseconds delay, Cancellation cancellation) override
    {
        cancellation.check();
        const std::chrono::nanoseconds deadline =
            BootAlarm::now() + std::clamp(delay, std::chrono::milliseconds(0), longest());
        // Only the clock says when the moment has come, whatever woke the wait.
        while (BootAlarm::now() < deadline) {
            auto wake = std::make_shared<Wakeup>();
            LaterPtr<BootAlarm> alarm(new BootAlarm);
            QObject::connect(alarm.get(), &BootAlarm::rang, [wake] { wake->fire(); });
            LaterPtr<QTimer> timer;
            if (!alarm->set(deadline)) {
                // No kernel timer to be had: Qt's, which pauses while the computer sleeps. It
                // holds at most ~24.8 days, so longer waits go by in steps.
                timer.reset(new QTimer);
                timer->setSingleShot(true);
                QObject::connect(timer.get(), &QTimer::timeout, [wake] { wake->fire(); });
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - BootAlarm::now());
                timer->start(std::clamp<std::chrono::milliseconds>(
                    left, std::chrono::milliseconds(0), std::chrono::hours(24)));
            }
            const CancelHook hook = cancellation.onCancel([wake] { wake->fire(); });
            co_await wake->wait();
            cancellation.check();
        }
    }

private:
    // A century: beyond it a deadline would not fit the clock's count.
    static constexpr std::chrono::milliseconds longest() { return std::chrono::hours(24 * 36525); }

    std::chrono::nanoseconds m_started;
};

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}
