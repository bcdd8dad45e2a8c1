#include "client/async/Clock.h"

#include "client/async/DeleteLater.h"
#include "client/async/Wakeup.h"

#include <QElapsedTimer>
#include <QTimer>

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
        auto wake = std::make_shared<Wakeup>();
        LaterPtr<QTimer> timer(new QTimer);
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, [wake] { wake->fire(); });
        timer->start(delay);
        const CancelHook hook = cancellation.onCancel([wake] { wake->fire(); });
        co_await wake->wait();
        cancellation.check();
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
