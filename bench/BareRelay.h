#pragma once

#include <cstdint>
#include <thread>

// The least that any relay on this machine adds to a stream: a thread that passes bytes between
// one agent connection at a time and a new connection to the model server, blocked in poll()
// between them and parsing nothing. A reference beside the gateway, whose own relay also costs a
// thread's wake-up per event.
class BareRelay
{
public:
    explicit BareRelay(std::uint16_t modelPort);
    BareRelay(const BareRelay&) = delete;
    BareRelay& operator=(const BareRelay&) = delete;
    // Left running until the process ends, as the benchmark's other servers are.
    ~BareRelay() { m_thread.detach(); }

    std::uint16_t port() const { return m_port; }

private:
    void run();
    void pass(int agent, int model);

    std::uint16_t m_modelPort;
    int m_listener;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};
