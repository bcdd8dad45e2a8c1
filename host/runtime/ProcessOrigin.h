#pragma once

#include <chrono>

// Where a process hangs in the process table and when it started, on the table's clock.
struct ProcessOrigin
{
    // 0 for a process whose parent is outside this computer's view (init, say).
    int parent = 0;
    std::chrono::nanoseconds started{0};
};
