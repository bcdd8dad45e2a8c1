#pragma once

#include "Median.h"
#include "VirtualDesktop.h"

#include <string>
#include <vector>

// One start of a program on the benchmark's desktop, with a home of its own, up to the first
// paint of the widget its paint probe watches (VELQUARIN_PAINT_PROBE), and what the process
// holds at that moment.
struct Start
{
    double ms = 0;
    // Resident memory (VmRSS), its anonymous part (RssAnon: heaps and stacks) and the
    // proportional share (Pss, from smaps_rollup), where shared library pages count once over
    // all the processes that map them.
    double residentMb = 0;
    double anonymousMb = 0;
    double proportionalMb = 0;
    int libraries = 0;
};

// Throws when the program exits or has painted nothing within `timeoutMs`. `extraEnvironment`
// adds "NAME=value" entries to what the program gets.
Start startOnce(std::vector<std::string> command, const Desktop& desktop,
                const std::string& probedWidget, int timeoutMs = 60'000,
                const std::vector<std::string>& extraEnvironment = {});

// This build's application, or the program VELQUARIN_STARTUP_APP names in its place (another
// build of it, say).
std::string measuredApplication();
