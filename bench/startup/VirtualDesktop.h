#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// What the start-up benchmarks run programs on: processes of their own with pipes to them, and a
// virtual X display with a session bus, so that nothing of the person's desktop is touched.

// A process started with posix_spawn; its standard input and output are pipes of ours.
struct Child
{
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

// Starts `arguments` with `environment`; `extraFd` (if not -1) is handed over as descriptor 3.
Child spawn(std::vector<std::string> arguments, std::vector<std::string> environment,
            int extraFd = -1);

// Reads from `fd` until `text` has arrived; false on end of file or time-out.
bool waitForText(int fd, const std::string& text, int timeoutMs);
// The next line from `fd` without its newline, read a byte at a time so nothing after it is
// taken; empty on end of file or time-out.
std::string readLine(int fd, int timeoutMs);

// Closes our ends of the pipes and waits for the process, killed first when `kill` is set.
void finish(Child& child, bool kill);

// A new folder /tmp/<name>-XXXXXX of this user's alone.
std::string temporaryFolder(const std::string& name);

// A server of the benchmark's own that writes where it listens on descriptor 3: Xvfb picks a
// free display, dbus-daemon a socket of its own.
class Server
{
public:
    explicit Server(std::vector<std::string> arguments);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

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
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    std::string display() const { return ":" + m_display.address(); }
    const std::string& bus() const { return m_bus.address(); }

private:
    std::string m_busConfig;
    Server m_display;
    Server m_bus;
};
