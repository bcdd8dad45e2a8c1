#pragma once

#include "host/runtime/ProcessTable.h"

#include <QMap>
#include <QSet>
#include <QThread>

// A process table the test writes: processes with environments, some unreadable, some that
// ignore SIGKILL, some that vanish before their environment is read; where processes hang and
// when they started, for those the test gives.
class FakeProcessTable final : public ProcessTable
{
public:
    struct Process
    {
        ProcessEnvironment environment;
        bool diesOnKill = true;
    };

    QMap<int, Process> processes;
    // Any process's, listed or not (the host's and its ancestors', say).
    QMap<int, ProcessOrigin> origins;
    bool readable = true;
    // Listed, but gone by the time their environment is asked for.
    QList<int> vanishing;

    int passes = 0;
    // The threads the passes ran on.
    QSet<QThread*> threads;
    QList<int> killed;
    QList<int> examined;

    std::optional<QList<int>> pids() override
    {
        ++passes;
        threads.insert(QThread::currentThread());
        if (!readable)
            return std::nullopt;
        return processes.keys() + vanishing;
    }

    ProcessEnvironment environment(int pid) override
    {
        examined.append(pid);
        const auto it = processes.constFind(pid);
        return it == processes.cend() ? ProcessEnvironment::gone() : it->environment;
    }

    std::optional<ProcessOrigin> origin(int pid) override
    {
        const auto it = origins.constFind(pid);
        return it == origins.cend() ? std::nullopt : std::optional<ProcessOrigin>(*it);
    }

    std::chrono::nanoseconds now() override { return {}; }

    bool kill(int pid) override
    {
        const auto it = processes.find(pid);
        if (it == processes.end())
            return false;
        killed.append(pid);
        if (it->diesOnKill)
            processes.erase(it);
        return true;
    }
};
