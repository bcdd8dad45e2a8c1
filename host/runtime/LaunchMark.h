#pragma once

#include <QString>
#include <chrono>

// One agent launch as a sweep looks for what is left of it: the marker its processes carry in
// their environment, and when it was launched on the process table's clock. None of its
// processes started earlier, which tells the ones whose environment cannot be read apart from
// the user's other programs.
struct LaunchMark
{
    QString marker;
    std::chrono::nanoseconds since{0};
};
