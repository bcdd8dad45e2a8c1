#include "client/async/Clock.h"

#include "client/async/DeleteLater.h"
#include "client/async/Wakeup.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace {

class SystemClock final : public Clock
{
public:
    SystemClock() { m_started.start(); }

    std::chrono::milliseconds now() const override
    {
        return std::chrono::milliseconds(m_started.elapsed());
    }

    QDateTime wallTime() const override { return QDateTime::currentDateTimeUtc(); }

    QCoro::Task<void> sleep(std::chrono::milliseconds delay, Cancellation cancellation) override
    {
        cancellation.check();
        // A timer holds at most ~24.8 days; longer waits go by in steps towards one deadline.
        const std::chrono::milliseconds longestStep = std::chrono::hours(24);
        const std::chrono::milliseconds deadline = now() + delay;
        for (;;) {
            const std::chrono::milliseconds left = deadline - now();
            const std::chrono::milliseconds step =
                std::clamp(left, std::chrono::milliseconds(0), longestStep);
            auto wake = std::make_shared<Wakeup>();
            LaterPtr<QTimer> timer(new QTimer);
            timer->setSingleShot(true);
            QObject::connect(timer.get(), &QTimer::timeout, [wake] { wake->fire(); });
            timer->start(step);
            const CancelHook hook = cancellation.onCancel([wake] { wake->fire(); });
            co_await wake->wait();
            cancellation.check();
            if (step == left || now() >= deadline)
                co_return;
        }
    }

private:
    QElapsedTimer m_started;
};

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}
