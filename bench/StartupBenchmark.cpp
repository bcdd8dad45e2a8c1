// Start-up as a person meets it: from starting the process to the sign-in form drawn on an X
// display, and the resident memory at that moment, beside the smallest Qt form program built in
// the same tree. Both are started in turn, each with a fresh home, on a virtual X server and a
// session bus of the benchmark's own; the paint probe of each program says when the form has
// been painted.
// VELQUARIN_STARTUP_APP names another program to measure in place of this build's application
// (another build of it, say), which must print the same "painted" line.

#include "ResidentMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int paintTimeoutMs = 60'000;

// A process started with posix_spawn; its standard input and output are pipes of ours.
struct Child
{
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Starts `arguments` with `environment`; `extraFd` (if not -1) is handed over as descriptor 3.
Child spawn(std::vector<std::string> arguments, std::vector<std::string> environment,
            int extraFd = -1)
{
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (extraFd != -1)
        posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    Child child;
    const int failed =
        posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (failed != 0) {
        close(in[1]);
        close(out[0]);
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(failed));
    }
    child.input = in[1];
    child.output = out[0];
    return child;
}

// Reads from `fd` until `line` has arrived; false on end of file or time-out.
bool waitForLine(int fd, const std::string& line, int timeoutMs)
{
    std::string seen;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (seen.find(line) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd entry{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&entry, 1, int(left.count())) <= 0)
            return false;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        seen.append(buffer, size_t(got));
    }
    return true;
}

void finish(Child& child, bool kill)
{
    if (kill)
        ::kill(child.pid, SIGKILL);
    close(child.input);
    close(child.output);
    waitpid(child.pid, nullptr, 0);
}

// A server of the benchmark's own that writes where it listens on descriptor 3: Xvfb picks a
// free display, dbus-daemon a socket of its own.
class Server
{
public:
    explicit Server(std::vector<std::string> arguments)
    {
        int address[2];
        if (pipe2(address, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const std::string program = arguments[0];
        m_server = spawn(std::move(arguments), {}, address[1]);
        close(address[1]);
        char c;
        while (read(address[0], &c, 1) == 1 && c != '\n')
            m_address.push_back(c);
        close(address[0]);
        if (m_address.empty())
            throw std::runtime_error(program + " did not start");
    }

    ~Server()
    {
        ::kill(m_server.pid, SIGTERM);
        finish(m_server, false);
    }

    const std::string& address() const { return m_address; }

private:
    Child m_server;
    std::string m_address;
};

// What a desktop session gives a program: an X display and a session bus (one without
// activatable services, so no service starts during a measurement). Without a bus the
// application would start one of its own through X (D-Bus autolaunch) and be timed doing so.
class Desktop
{
public:
    Desktop()
        : m_busConfig(writeBusConfig()), m_display({"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten",
                                                    "tcp", "-screen", "0", "1280x800x24"}),
          m_bus({"/usr/bin/dbus-daemon", "--nofork", "--nopidfile", "--print-address=3",
                 "--config-file=" + m_busConfig})
    {}

    ~Desktop() { std::filesystem::remove(m_busConfig); }

    std::string display() const { return ":" + m_display.address(); }
    const std::string& bus() const { return m_bus.address(); }

private:
    static std::string writeBusConfig()
    {
        char pattern[] = "/tmp/startup-bench-bus-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd == -1)
            throw std::runtime_error("cannot write the bus configuration");
        close(fd);
        std::ofstream(pattern) << R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
        return pattern;
    }

    std::string m_busConfig;
    Server m_display;
    Server m_bus;
};

struct Start
{
    double ms = 0;
    double residentMb = 0;
    int libraries = 0;
};

// Shared libraries mapped into the process, each counted once.
int libraries(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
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

std::vector<std::string> environmentFor(const Desktop& desktop, const std::string& home)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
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
    result.push_back("VELQUARIN_PAINT_PROBE=sign-in");
    return result;
}

// One start of `program` with a home of its own, up to its form's first paint.
Start startOnce(const std::string& program, const Desktop& desktop)
{
    char pattern[] = "/tmp/startup-bench-XXXXXX";
    const std::string home = mkdtemp(pattern);
    std::filesystem::create_directory(home + "/run");
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    const std::vector<std::string> environment = environmentFor(desktop, home);
    const Clock::time_point begin = Clock::now();
    Child child = spawn({program}, environment);
    const bool painted = waitForLine(child.output, "painted\n", paintTimeoutMs);
    Start start;
    start.ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    if (painted) {
        start.residentMb = residentMb(std::to_string(child.pid));
        start.libraries = libraries(child.pid);
    }
    finish(child, !painted);
    std::filesystem::remove_all(home);
    if (!painted)
        throw std::runtime_error(program + " painted no form within a minute");
    return start;
}

std::string application()
{
    const char* other = std::getenv("VELQUARIN_STARTUP_APP");
    return other && *other ? other : VELQUARIN_APP;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void StartToSignInForm(benchmark::State& state)
{
    const std::string app = application();
    std::unique_ptr<Desktop> desktop;
    try {
        desktop = std::make_unique<Desktop>();
        // Unmeasured: fills the page cache for both programs.
        startOnce(app, *desktop);
        startOnce(SMALLEST_FORM, *desktop);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    std::vector<double> ms, referenceMs, msRatio, mb, referenceMb, mbRatio;
    Start last, lastReference;
    for (auto _ : state) {
        try {
            last = startOnce(app, *desktop);
            lastReference = startOnce(SMALLEST_FORM, *desktop);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
        state.SetIterationTime(last.ms / 1000.0);
        ms.push_back(last.ms);
        referenceMs.push_back(lastReference.ms);
        msRatio.push_back(last.ms / lastReference.ms);
        mb.push_back(last.residentMb);
        referenceMb.push_back(lastReference.residentMb);
        mbRatio.push_back(last.residentMb / lastReference.residentMb);
    }
    state.counters["start_ms"] = median(ms);
    state.counters["ref_start_ms"] = median(referenceMs);
    state.counters["start_ratio"] = median(msRatio);
    state.counters["rss_mb"] = median(mb);
    state.counters["ref_rss_mb"] = median(referenceMb);
    state.counters["rss_ratio"] = median(mbRatio);
    state.counters["libraries"] = last.libraries;
    state.counters["ref_libraries"] = lastReference.libraries;
}

} // namespace

// Each iteration starts both programs in turn; the ratios are the medians of the pairs.
BENCHMARK(StartToSignInForm)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
