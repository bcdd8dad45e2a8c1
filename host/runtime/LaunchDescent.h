#pragma once

#include "host/runtime/LaunchMark.h"

#include <QByteArray>
#include <QSet>
#include <optional>

class ProcessTable;

// Whether a process whose environment cannot be read (one that made itself not dumpable, as
// ssh-agent does, or runs a set-id program) could still be one of a launch's, so that a sweep
// waits for it. A process of the launch descends from the agent: it started no earlier than the
// launch, and its parents up to the first process older than the launch are of the launch too,
// so each carries the marker or cannot be read, and the older one is the host, one of the
// host's ancestors or init (an orphan is taken in by init or by a subreaper above the host).
// A desktop's ssh-agent started before the launch, and a new program's processes hang from that
// program: neither keeps a sweep from being clean. Whatever the table cannot tell counts as
// possibly the launch's.
class LaunchDescent
{
public:
    // Reads `table` for one pass; the host is this process.
    LaunchDescent(const LaunchMark& launch, ProcessTable& table);

    bool possible(int pid);

private:
    // The host and its ancestors, and init; read once, at the first question.
    const QSet<int>& hostLine();
    // A process of the launch's age that shows an environment without the marker; an empty
    // one proves nothing, as a process whose memory is gone shows it too.
    bool unmarked(int pid);

    const LaunchMark& m_launch;
    const QByteArray m_needle;
    ProcessTable& m_table;
    std::optional<QSet<int>> m_hostLine;
};
