#pragma once

#include <QString>

// Keeps one process at a time working in a host home: an exclusive file lock on "host.lock",
// taken without waiting and held until the process ends. The process that takes it removes the
// temporary files a killed holder left in the home. Safe to call from any thread.
class HomeLock
{
public:
    // Creates the home (mode 0700) when missing. Returns at once when this process already holds
    // the lock; throws HostError "host_busy" while another process holds it, "state_unwritable"
    // when the lock file cannot be opened; a failure to create the home is passed on.
    static void acquire(const QString& home);
};
