#pragma once

#include "host/runtime/ProcessEnvironment.h"
#include "host/runtime/ProcessOrigin.h"

#include <QList>
#include <chrono>
#include <optional>

// The processes of this computer's current user, as far as the host may look at them: their
// ids, their environments and SIGKILL. An interface so that tests can show the cases the system
// rarely gives (unreadable processes, a table that cannot be read, processes that will not die).
class ProcessTable
{
public:
    virtual ~ProcessTable() = default;

    // The ids of this user's processes that are not zombies, or nothing when the table cannot
    // be read. Other users' processes are never listed.
    virtual std::optional<QList<int>> pids() = 0;
    virtual ProcessEnvironment environment(int pid) = 0;
    // The parent and start of any process, this user's or another's; nothing when the process
    // is gone or its record cannot be read.
    virtual std::optional<ProcessOrigin> origin(int pid) = 0;
    // The clock of the starts, at their precision: a process started after this call never
    // shows an earlier start.
    virtual std::chrono::nanoseconds now() = 0;
    // Sends SIGKILL; true when the signal was delivered.
    virtual bool kill(int pid) = 0;

    // The table of the running system ("/proc").
    static ProcessTable& system();
};
