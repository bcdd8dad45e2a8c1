/*
 * Starts a program once in a throwaway home on the benchmark's desktop, times it until it prints
 * "painted", then reads its memory and library figures from /proc. The figures need a live
 * process, so they are read before finish() closes the pipes and waits for it. The home is removed
 * only once the program has been waited for, because it may still write there until it has ended.
 */
#include "ProgramStart.h"

#include "ResidentMemory.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Shared libraries mapped into the process, each counted once.
int libraries(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    // One library takes several lines, one for each mapped segment, so the paths go into a set:
    // four lines of /usr/lib/libc.so.6 add one entry. Matching ".so" anywhere also takes such
    // versioned names.
    std::set<std::string> found;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos)
            found.insert(path);
    }
    return int(found.size());
}

std::vector<std::string> environmentFor(const Desktop& desktop, const std::string& home,
                                        const std::string& probedWidget)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // The names set again below must go first, or the program would get two entries of one
        // name. WAYLAND_DISPLAY and the remaining XDG_ variables are dropped for good.
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "HOME" ||
            name == "QT_QPA_PLATFORM" || name == "DBUS_SESSION_BUS_ADDRESS" ||
            name.rfind("XDG_", 0) == 0)
            continue;
        result.push_back(text);
    }
    result.push_back("DISPLAY=" + desktop.display());
    result.push_back("DBUS_SESSION_BUS_ADDRESS=" + desktop.bus());
    result.push_back("QT_QPA_PLATFORM=xcb");
    result.push_back("HOME=" + home);
    result.push_back("XDG_CONFIG_HOME=" + home + "/config");
    result.push_back("XDG_DATA_HOME=" + home + "/data");
    result.push_back("XDG_CACHE_HOME=" + home + "/cache");
    result.push_back("XDG_RUNTIME_DIR=" + home + "/run");
    result.push_back("VELQUARIN_PAINT_PROBE=" + probedWidget);
    return result;
}

// How a process that closed its output before painting ended.
std::string ending(int status)
{
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status)) + " before painting";
    return "was killed by signal " + std::to_string(WTERMSIG(status)) + " before painting";
}

} // namespace

Start startOnce(std::vector<std::string> command, const Desktop& desktop,
                const std::string& probedWidget, int timeoutMs,
                const std::vector<std::string>& extraEnvironment)
{
    const std::string home = temporaryFolder("startup-bench");
    std::filesystem::create_directory(home + "/run");
    // XDG wants the runtime folder open to its owner alone. The config, data and cache folders are
    // not created here.
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    std::vector<std::string> environment = environmentFor(desktop, home, probedWidget);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // Kept for the error message, as `command` is moved away below; front() needs at least one
    // argument.
    const std::string program = command.front();
    const Clock::time_point begin = Clock::now();
    Child child = spawn(std::move(command), environment);
    const bool painted = waitForText(child.output, "painted\n", timeoutMs);
    Start start;
    start.ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    if (!painted) {
        // Before the time-out the output closed: the program is ending by itself.
        const bool timedOut = start.ms >= timeoutMs;
        // waitForText() gives false for both causes, so the elapsed time tells them apart: with
        // 60000 ms allowed, an output closed after 1200 ms is no time-out, and no signal blurs the
        // exit status reported below.
        if (timedOut)
            ::kill(child.pid, SIGKILL);
        close(child.input);
        close(child.output);
        int status = 0;
        // Waited for here because finish() would discard the status that ending() needs.
        waitpid(child.pid, &status, 0);
        std::filesystem::remove_all(home);
        throw std::runtime_error(
            program + " " +
            (timedOut ? "painted nothing within " + std::to_string(timeoutMs / 1000) + " s"
                      : ending(status)));
    }
    const std::string proc = "/proc/" + std::to_string(child.pid);
    start.residentMb = residentMb(std::to_string(child.pid));
    start.anonymousMb = procMb(proc + "/status", "RssAnon:");
    start.proportionalMb = procMb(proc + "/smaps_rollup", "Pss:");
    start.libraries = libraries(child.pid);
    // No kill here: this waits until the program ends by itself after its pipes close.
    finish(child, false);
    std::filesystem::remove_all(home);
    return start;
}

std::string measuredApplication()
{
    // A variable that is set but empty counts as unset.
    const char* other = std::getenv("VELQUARIN_STARTUP_APP");
    return other && *other ? other : VELQUARIN_APP;
}
