#include "client/async/Cancelled.h"
#include "client/async/TaskSlot.h"
#include "tests/support/ManualClock.h"

#include <QCoreApplication>
#include <gmock/gmock.h>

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

TEST(SystemClock, SleepEndsWithCancelledWhenCancelled)
{
    Cancellation cancellation;
    bool cancelled = false;
    const auto sleepLong = [](Cancellation cancellation, bool& cancelled) -> QCoro::Task<void> {
        try {
            co_await Clock::system().sleep(std::chrono::hours(1), cancellation);
        } catch (const Cancelled&) {
            cancelled = true;
        }
    };
    auto task = sleepLong(cancellation, cancelled);
    cancellation.cancel();
    EXPECT_TRUE(cancelled);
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
    const auto sleepWeeks = [](Cancellation cancellation, bool& cancelled) -> QCoro::Task<void> {
        try {
            co_await Clock::system().sleep(std::chrono::hours(24 * 40), cancellation);
        } catch (const Cancelled&) {
            cancelled = true;
        }
    };
    auto task = sleepWeeks(cancellation, cancelled);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cancelled);
    cancellation.cancel();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(timerWarnings.isEmpty()) << timerWarnings.join(u'\n').toStdString();
}

} // namespace
