#pragma once

#include <fstream>
#include <string>

// The value in MB of `key` (given in kB) in a /proc file of lines "Key:  value kB"; 0 if absent.
inline double procMb(const std::string& path, const std::string& key)
{
    std::ifstream file(path);
    std::string name;
    while (file >> name) {
        if (name == key) {
            double kb = 0;
            file >> kb;
            return kb / 1024.0;
        }
        file.ignore(4096, '\n');
    }
    return 0;
}

// Resident memory in MB as the kernel reports it in /proc/<pid>/status ("self" for this process).
inline double residentMb(const std::string& pid = "self")
{
    return procMb("/proc/" + pid + "/status", "VmRSS:");
}
