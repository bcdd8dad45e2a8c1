#pragma once

#include "host/runtime/LaunchMark.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <qcorotask.h>

class Clock;
class ProcessTable;

// Ends the processes left over from one agent launch, found by the launch's marker in their
// environment ("VELQUARIN_HOST_SESSION=" + marker, exactly), so that it reaches whatever the
// agent started too, attached or not. Only this user's processes are looked at; the host's own
// process is never signalled. A process whose environment cannot be read, or reads empty while it
// starts a program, counts against a clean answer only when it could be one of the launch's
// (LaunchDescent).
class Sweep
{
public:
    struct Marked
    {
        QList<int> pids;
        // The table could be read, and so could every process that may be the launch's.
        bool complete = false;
    };

    struct Result
    {
        // Nothing carries the marker any more, as far as a complete pass could tell.
        bool empty = false;
        // SIGKILLs delivered.
        int killed = 0;
    };

    // The environment entry that carries the marker.
    static QByteArray needle(const QString& marker);

    // The processes that carry the marker, leaving out this process and `except`.
    static Marked marked(const LaunchMark& launch, std::optional<int> except, ProcessTable& table);

    // Passes every 20 ms that SIGKILL what carries the marker (sparing `keep`) until a complete
    // pass finds nothing, or for 3 s; then one more pass gives the answer. The passes run on
    // worker threads, one at a time, so `table` must allow that; the pauses are the clock's.
    static QCoro::Task<Result> sweep(LaunchMark launch, std::optional<int> keep,
                                     ProcessTable& table, Clock& clock);
    // The same on the system's process table and clock.
    static QCoro::Task<Result> sweep(LaunchMark launch, std::optional<int> keep);

private:
    struct Pass
    {
        Marked found;
        int killed = 0;
    };
    // One look at the table, and SIGKILL for what it found unless it found nothing.
    static Pass pass(const LaunchMark& launch, std::optional<int> keep, ProcessTable& table);
};
