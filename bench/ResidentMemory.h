#pragma once

#include <fstream>
#include <string>

// Resident memory in MB as the kernel reports it in /proc/<pid>/status ("self" for this process).
inline double residentMb(const std::string& pid = "self")
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}
