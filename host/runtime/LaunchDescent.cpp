/*
 * Decides from process ages, parents and environments whether a process may belong to a launch.
 * possible() climbs from parent to parent until it meets the host's line, an older process or an
 * unmarked one.
 */
#include "host/runtime/LaunchDescent.h"

#include "host/runtime/ProcessTable.h"
#include "host/runtime/Sweep.h"

#include <unistd.h>

LaunchDescent::LaunchDescent(const LaunchMark& launch, ProcessTable& table)
    : m_launch(launch), m_needle(Sweep::needle(launch.marker)), m_table(table)
{}

bool LaunchDescent::possible(int pid)
{
    const std::optional<ProcessOrigin> origin = m_table.origin(pid);
    if (!origin)
        return true;
    if (origin->started < m_launch.since)
        return false;
    QSet<int> seen{pid};
    for (int parent = origin->parent;;) {
        // Must precede the age test: the host is older than its launches, so their processes would
        // otherwise be ruled out. With a launch at 100 s, a parent from 90 s means no, unless it
        // is in this set.
        if (parent <= 0 || hostLine().contains(parent))
            return true;
        // Only a table read while it changed goes round in a circle.
        if (seen.contains(parent))
            return true;
        seen.insert(parent);
        const std::optional<ProcessOrigin> above = m_table.origin(parent);
        if (!above)
            return true;
        if (above->started < m_launch.since || unmarked(parent))
            return false;
        parent = above->parent;
    }
}

const QSet<int>& LaunchDescent::hostLine()
{
    if (m_hostLine)
        return *m_hostLine;
    QSet<int> line{1};
    // Ends at init, at an unreadable process or at a repeated pid.
    for (int pid = int(::getpid()); pid > 0 && !line.contains(pid);) {
        line.insert(pid);
        const std::optional<ProcessOrigin> origin = m_table.origin(pid);
        pid = origin ? origin->parent : 0;
    }
    m_hostLine = std::move(line);
    return *m_hostLine;
}

bool LaunchDescent::unmarked(int pid)
{
    const ProcessEnvironment environment = m_table.environment(pid);
    return environment.state == ProcessEnvironment::State::Entries &&
           !environment.entries.isEmpty() && !environment.entries.contains(m_needle);
}
