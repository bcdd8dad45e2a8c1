/*
 * Wraps a Linux timerfd on CLOCK_BOOTTIME in a Qt signal. The first set() creates the descriptor
 * and its notifier, and later calls re-arm the same pair. When the timer expires, the thread's
 * event loop calls ring(), which reads the descriptor and emits rang().
 */
#include "client/async/BootAlarm.h"

#include <QSocketNotifier>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

timespec moment(std::chrono::nanoseconds at)
{
    // 2,500,000,000 ns splits into 2 s and 500,000,000 ns, which keeps tv_nsec below one second as
    // the kernel demands.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at);
    return timespec{time_t(seconds.count()), long((at - seconds).count())};
}

} // namespace

BootAlarm::BootAlarm(QObject* parent) : QObject(parent)
{}

BootAlarm::~BootAlarm()
{
    // The notifier goes first, so that it never watches a closed descriptor.
    delete m_notifier;
    if (m_timer >= 0)
        ::close(m_timer);
}

std::chrono::nanoseconds BootAlarm::now()
{
    timespec reading{};
    ::clock_gettime(CLOCK_BOOTTIME, &reading);
    return std::chrono::seconds(reading.tv_sec) + std::chrono::nanoseconds(reading.tv_nsec);
}

bool BootAlarm::set(std::chrono::nanoseconds at)
{
    if (m_timer < 0) {
        m_timer = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_timer < 0)
            return false;
        m_notifier = new QSocketNotifier(m_timer, QSocketNotifier::Read);
        connect(m_notifier, &QSocketNotifier::activated, this, &BootAlarm::ring);
    }
    // A zero moment would disarm the timer: the earliest moment there is rings at once.
    itimerspec when{};
    when.it_value = moment(std::max(at, std::chrono::nanoseconds(1)));
    return ::timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

void BootAlarm::ring()
{
    std::uint64_t expirations = 0;
    // Reading resets the expiration count; otherwise the descriptor would stay readable and the
    // notifier would fire again and again.
    if (::read(m_timer, &expirations, sizeof expirations) != sizeof expirations)
        return;
    Q_EMIT rang();
}
