#pragma once

#include "host/runtime/ProcessEnvironment.h"

#include <QList>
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
    // Sends SIGKILL; true when the signal was delivered.
    virtual bool kill(int pid) = 0;

    // The table of the running system ("/proc").
    static ProcessTable& system();
};
