/*
 * Finds the processes whose environment carries a launch's marker and kills them, pass after pass,
 * until a complete look finds none or the time runs out. The listing and the signals happen on a
 * worker thread; the coroutine itself adds up the kills, checks the deadline and pauses. An
 * incomplete look keeps the loop going even when it found nothing to kill.
 */
#include "host/runtime/Sweep.h"

#include "client/async/Clock.h"
#include "host/files/OffThread.h"
#include "host/runtime/LaunchDescent.h"
#include "host/runtime/ProcessTable.h"

#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds patience{3'000};
constexpr std::chrono::milliseconds breather{20};

} // namespace

QByteArray Sweep::needle(const QString& marker)
{
    return QByteArrayLiteral("VELQUARIN_HOST_SESSION=") + marker.toUtf8();
}

Sweep::Marked Sweep::marked(const LaunchMark& launch, std::optional<int> except,
                            ProcessTable& table)
{
    // An unreadable table returns with `complete` still false, so callers cannot take it for
    // "nothing left".
    const std::optional<QList<int>> pids = table.pids();
    if (!pids)
        return {};
    const QByteArray wanted = needle(launch.marker);
    LaunchDescent descent(launch, table);
    const int self = int(::getpid());
    Marked result;
    result.complete = true;
    for (const int pid : *pids) {
        // Ids of zero or below are skipped because POSIX kill() takes them as groups of processes,
        // not as one process.
        if (pid == self || pid <= 0 || (except && pid == *except))
            continue;
        const ProcessEnvironment environment = table.environment(pid);
        switch (environment.state) {
        case ProcessEnvironment::State::Gone:
            break;
        case ProcessEnvironment::State::Unreadable:
            if (descent.possible(pid))
                result.complete = false;
            break;
        case ProcessEnvironment::State::Entries:
            // Whole entries are compared, so the marker "ab" does not match a process carrying
            // "abc".
            if (environment.entries.contains(wanted))
                result.pids.append(pid);
            // A process in the middle of starting a program shows no environment yet.
            else if (environment.entries.isEmpty() && descent.possible(pid))
                result.complete = false;
            break;
        }
    }
    return result;
}

// `table` and `clock` are held by reference across every suspension, so both must outlive the
// returned task.
QCoro::Task<Sweep::Result> Sweep::sweep(LaunchMark launch, std::optional<int> keep,
                                        ProcessTable& table, Clock& clock)
{
    // Each pass reads the whole process table: it runs on a worker, so that the thread that
    // awaits the sweep keeps serving its events meanwhile.
    const std::function<Pass()> killing = [launch, keep, &table] {
        return pass(launch, keep, table);
    };
    const std::function<Marked()> looking = [launch, keep, &table] {
        return marked(launch, keep, table);
    };
    Result result;
    const std::chrono::milliseconds deadline = clock.now() + patience;
    for (;;) {
        const Pass done = co_await OffThread<Pass>::run(killing);
        if (done.found.complete && done.found.pids.isEmpty()) {
            result.empty = true;
            co_return result;
        }
        // A process still listed in the next pass is signalled again, so this counts signals, not
        // distinct processes.
        result.killed += done.killed;
        if (clock.now() > deadline) {
            // This last look only reads, and it decides `empty` after the kills of the pass just
            // before it.
            const Marked last = co_await OffThread<Marked>::run(looking);
            result.empty = last.complete && last.pids.isEmpty();
            co_return result;
        }
        co_await clock.sleep(breather);
    }
}

Sweep::Pass Sweep::pass(const LaunchMark& launch, std::optional<int> keep, ProcessTable& table)
{
    Pass done;
    done.found = marked(launch, keep, table);
    if (done.found.complete && done.found.pids.isEmpty())
        return done;
    for (const int pid : done.found.pids) {
        if (table.kill(pid))
            ++done.killed;
    }
    return done;
}

QCoro::Task<Sweep::Result> Sweep::sweep(LaunchMark launch, std::optional<int> keep)
{
    co_return co_await sweep(std::move(launch), keep, ProcessTable::system(), Clock::system());
}
