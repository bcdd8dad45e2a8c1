#pragma once

#include "host/runtime/ProcessTable.h"

#include <QString>
#include <sys/types.h>

// The process table read from procfs: a process belongs to the user who owns its folder there,
// its state, parent and start come from "stat" and its environment from "environ" (the block it
// was started with, which is where a launch's marker lives). Starts are on the boot clock, which
// also runs while the computer sleeps, in the kernel's clock ticks.
class ProcTable final : public ProcessTable
{
public:
    // `root` and `uid` are for tests of the parsing; the system table uses "/proc" and getuid().
    explicit ProcTable(QString root, uid_t uid);

    std::optional<QList<int>> pids() override;
    ProcessEnvironment environment(int pid) override;
    std::optional<ProcessOrigin> origin(int pid) override;
    std::chrono::nanoseconds now() override;
    bool kill(int pid) override;

private:
    QString m_root;
    uid_t m_uid;
};
