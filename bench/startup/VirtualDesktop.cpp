/*
 * Runs the processes the benchmarks need: spawn() starts one with pipes on its standard input and
 * output, waitForText() and readLine() read from such a pipe against a deadline, and finish()
 * closes the pipes and reaps it. Server builds on this, taking its address from a pipe that the
 * new process sees as descriptor 3. Desktop holds two such servers and the bus configuration file,
 * which has to exist before the bus starts.
 */
#include "VirtualDesktop.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The result points into `texts`, which must stay alive and unchanged while it is used; the
// closing null marks the end of the array for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Waits until `fd` can be read before `deadline`.
bool readable(int fd, Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{fd, POLLIN, 0};
    // poll also reports a closed other end, so true can mean end of file; the read that follows
    // then gets 0.
    return left.count() > 0 && poll(&entry, 1, int(left.count())) > 0;
}

std::string writeBusConfig()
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

} // namespace

std::string temporaryFolder(const std::string& name)
{
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

Child spawn(std::vector<std::string> arguments, std::vector<std::string> environment, int extraFd)
{
    int in[2];
    int out[2];
    // Close-on-exec keeps these descriptors out of other children, where a stray write end would
    // hold back end of file. The copies dup2 makes for this child do not carry the flag.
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
    // While we held this write end, reading the output would never reach end of file.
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

bool waitForText(int fd, const std::string& text, int timeoutMs)
{
    // Kept across reads, so that "pain" and "ted\n" arriving apart still match; the deadline
    // covers all the reads together.
    std::string seen;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (seen.find(text) == std::string::npos) {
        if (!readable(fd, deadline))
            return false;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        seen.append(buffer, size_t(got));
    }
    return true;
}

std::string readLine(int fd, int timeoutMs)
{
    std::string line;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char c = 0;
    while (readable(fd, deadline) && read(fd, &c, 1) == 1) {
        if (c == '\n')
            return line;
        line.push_back(c);
    }
    return {};
}

void finish(Child& child, bool kill)
{
    if (kill)
        ::kill(child.pid, SIGKILL);
    // Closed before the wait, so that a child blocked on a full output pipe gets loose instead of
    // both sides waiting.
    close(child.input);
    close(child.output);
    waitpid(child.pid, nullptr, 0);
}

Server::Server(std::vector<std::string> arguments)
{
    int address[2];
    if (pipe2(address, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const std::string program = arguments[0];
    m_server = spawn(std::move(arguments), {}, address[1]);
    // Without this, a server that ended before writing would leave the loop below waiting for ever
    // on our own write end.
    close(address[1]);
    char c;
    while (read(address[0], &c, 1) == 1 && c != '\n')
        m_address.push_back(c);
    close(address[0]);
    if (m_address.empty())
        throw std::runtime_error(program + " did not start");
}

Server::~Server()
{
    ::kill(m_server.pid, SIGTERM);
    finish(m_server, false);
}

// Members start in the order the class declares them, so the file is written before the bus is
// told of it. Xvfb writing "1" makes the display ":1".
Desktop::Desktop()
    : m_busConfig(writeBusConfig()), m_display({"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten",
                                                "tcp", "-screen", "0", "1280x800x24"}),
      m_bus({"/usr/bin/dbus-daemon", "--nofork", "--nopidfile", "--print-address=3",
             "--config-file=" + m_busConfig})
{}

Desktop::~Desktop()
{
    std::filesystem::remove(m_busConfig);
}
