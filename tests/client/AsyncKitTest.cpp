#include "client/async/Cancelled.h"
#include "client/async/TaskSlot.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <gmock/gmock.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Sleeps the given delays one after another, noting when each wake-up happened.
QCoro::Task<void> sleeper(ManualClock& clock, QList<std::chrono::milliseconds> delays,
                          QList<std::chrono::milliseconds>& woke, Cancellation cancellation,
                          bool& cancelled)
{
    try {
        for (const auto delay : delays) {
            co_await clock.sleep(delay, cancellation);
            woke.append(clock.now());
        }
    } catch (const Cancelled&) {
        cancelled = true;
    }
}

TEST(ManualClock, WakesSleepersInVirtualTime)
{
    ManualClock clock;
    QList<std::chrono::milliseconds> woke;
    bool cancelled = false;
    auto task = sleeper(clock, {1s, 2s, 4s}, woke, {}, cancelled);
    EXPECT_EQ(clock.pendingDelays(), (QList<std::chrono::milliseconds>{1s}));
    clock.advance(999ms);
    EXPECT_TRUE(woke.isEmpty());
    clock.advance(10s);
    EXPECT_EQ(woke, (QList<std::chrono::milliseconds>{1s, 3s, 7s}));
    EXPECT_EQ(clock.now(), 10999ms);
    EXPECT_FALSE(cancelled);
}

TEST(Cancellation, EndsASleepAtOnceAndRunsHooksOnce)
{
    ManualClock clock;
    Cancellation cancellation;
    int hookRuns = 0;
    const CancelHook hook = cancellation.onCancel([&] { ++hookRuns; });
    QList<std::chrono::milliseconds> woke;
    bool cancelled = false;
    auto task = sleeper(clock, {20s}, woke, cancellation, cancelled);
    cancellation.cancel();
    cancellation.cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(hookRuns, 1);
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    EXPECT_THROW(cancellation.check(), Cancelled);

    int lateHook = 0;
    const CancelHook late = cancellation.onCancel([&] { ++lateHook; });
    EXPECT_EQ(lateHook, 1);
}

TEST(Cancellation, DroppedHookDoesNotRun)
{
    Cancellation cancellation;
    int runs = 0;
    {
        const CancelHook hook = cancellation.onCancel([&] { ++runs; });
    }
    cancellation.cancel();
    EXPECT_EQ(runs, 0);
}

TEST(TaskSlot, StartingANewTaskCancelsThePreviousOne)
{
    ManualClock clock;
    QList<std::chrono::milliseconds> firstWoke, secondWoke;
    bool firstCancelled = false, secondCancelled = false;
    {
        TaskSlot slot(QStringLiteral("test"));
        slot.start(
            [&](Cancellation c) { return sleeper(clock, {5s}, firstWoke, c, firstCancelled); });
        slot.start(
            [&](Cancellation c) { return sleeper(clock, {5s}, secondWoke, c, secondCancelled); });
        EXPECT_TRUE(firstCancelled);
        clock.advance(5s);
        EXPECT_EQ(secondWoke, (QList<std::chrono::milliseconds>{5s}));
        slot.start(
            [&](Cancellation c) { return sleeper(clock, {5s}, secondWoke, c, secondCancelled); });
    }
    // The slot going away cancels what it holds.
    EXPECT_TRUE(secondCancelled);
    EXPECT_TRUE(firstWoke.isEmpty());
}

// Sleeps on the system clock, noting whether the sleep ended with its cancellation.
QCoro::Task<void> sleepUnlessCancelled(std::chrono::milliseconds delay, Cancellation cancellation,
                                       bool& cancelled)
{
    try {
        co_await Clock::system().sleep(delay, cancellation);
    } catch (const Cancelled&) {
        cancelled = true;
    }
}

TEST(SystemClock, SleepEndsWithCancelledWhenCancelled)
{
    Cancellation cancellation;
    bool cancelled = false;
    auto task = sleepUnlessCancelled(std::chrono::hours(1), cancellation, cancelled);
    cancellation.cancel();
    EXPECT_TRUE(cancelled);
}

// The kernel timers the process holds on the boot clock, by the time each has left, read as
// the kernel shows them (/proc/self/fdinfo).
QList<std::chrono::seconds> bootClockTimers()
{
    constexpr int bootClock = 7; // CLOCK_BOOTTIME
    QList<std::chrono::seconds> left;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& number :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = descriptors.filePath(number).toLocal8Bit();
        if (::readlink(path.constData(), target, sizeof target - 1) < 0 ||
            QByteArray(target) != "anon_inode:[timerfd]")
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + number);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QByteArray all = info.readAll();
        int clock = -1;
        qint64 seconds = -1;
        for (const QByteArray& line : all.split('\n')) {
            if (line.startsWith("clockid:"))
                clock = line.mid(8).trimmed().toInt();
            else if (line.startsWith("it_value:"))
                seconds =
                    line.mid(line.indexOf('(') + 1).split(',').value(0).trimmed().toLongLong();
        }
        if (clock == bootClock)
            left.append(std::chrono::seconds(seconds));
    }
    return left;
}

// A resend's or a reload's wait counts the time the computer spends suspended: it is a kernel
// timer on the boot clock, which runs on while the computer sleeps, and it goes with the wait.
TEST(SystemClock, WaitsOnTheClockThatRunsWhileTheComputerSleeps)
{
    // Alarms of waits ended earlier go when the event loop deletes them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qsizetype before = bootClockTimers().size();
    Cancellation cancellation;
    bool cancelled = false;
    auto task = sleepUnlessCancelled(std::chrono::minutes(10), cancellation, cancelled);
    const QList<std::chrono::seconds> during = bootClockTimers();
    ASSERT_EQ(during.size(), before + 1);
    EXPECT_TRUE(std::any_of(during.begin(), during.end(), [](std::chrono::seconds left) {
        return left > std::chrono::minutes(9) && left <= std::chrono::minutes(10);
    }));
    cancellation.cancel();
    EXPECT_TRUE(cancelled);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bootClockTimers().size(), before);

    // A wait with nothing left ends at once; a short one ends once its moment has come.
    bool ended = false;
    const auto sleepFor = [](std::chrono::milliseconds delay, bool& ended) -> QCoro::Task<void> {
        co_await Clock::system().sleep(delay);
        ended = true;
    };
    auto none = sleepFor(std::chrono::milliseconds(0), ended);
    EXPECT_TRUE(ended);
    ended = false;
    const std::chrono::milliseconds started = Clock::system().now();
    auto brief = sleepFor(std::chrono::milliseconds(5), ended);
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_GE(Clock::system().now() - started, std::chrono::milliseconds(5));
}

// The system clock's waits longer than a timer can hold still start and can be cancelled.
QStringList timerWarnings;

void keepTimerWarnings(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("Timers")))
        timerWarnings.append(message);
}

TEST(SystemClock, AWaitOfWeeksStartsAndEndsOnCancel)
{
    timerWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepTimerWarnings);
    Cancellation cancellation;
    bool cancelled = false;
    auto task = sleepUnlessCancelled(std::chrono::hours(24 * 40), cancellation, cancelled);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cancelled);
    cancellation.cancel();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(timerWarnings.isEmpty()) << timerWarnings.join(u'\n').toStdString();
}

} // namespace
