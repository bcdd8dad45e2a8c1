/*
 * Relays raw bytes over loopback TCP between one accepted connection at a time and a fresh
 * connection to the model port. The constructor listens before it starts the thread, which loops
 * in run(); pass() copies bytes until either side ends, and run() then closes both sockets and
 * accepts again.
 */
#include "BareRelay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Turns off Nagle's algorithm, which could hold a small write back until earlier data is
// acknowledged.
void noDelay(int socket)
{
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// All of `count` bytes, blocking; false once the peer has gone.
bool sendAll(int socket, const char* bytes, ssize_t count)
{
    while (count > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE.
        const ssize_t sent = ::send(socket, bytes, size_t(count), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // A send may take only part: if 600 of 1000 bytes went out, the next starts at byte 600
        // with 400 left.
        bytes += sent;
        count -= sent;
    }
    return true;
}

} // namespace

BareRelay::BareRelay(std::uint16_t modelPort)
    : m_modelPort(modelPort), m_listener(::socket(AF_INET, SOCK_STREAM, 0))
{
    // Port 0 lets the kernel pick a free port, which getsockname then writes back into address.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the bare relay cannot listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

void BareRelay::run()
{
    for (;;) {
        const int agent = ::accept(m_listener, nullptr, nullptr);
        if (agent < 0)
            continue;
        const int model = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback(m_modelPort);
        if (::connect(model, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            noDelay(agent);
            noDelay(model);
            pass(agent, model);
        }
        ::close(model);
        ::close(agent);
    }
}

void BareRelay::pass(int agent, int model)
{
    char buffer[1 << 16];
    pollfd sides[] = {{agent, POLLIN, 0}, {model, POLLIN, 0}};
    for (;;) {
        if (::poll(sides, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int side = 0; side < 2; ++side) {
            // A hang-up or error also sets revents, so the recv below runs and finds the end.
            if (sides[side].revents == 0)
                continue;
            const ssize_t count = ::recv(sides[side].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (count < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // 1 - side is the opposite socket. A count of 0 is end of stream and ends both
            // directions.
            if (count <= 0 || !sendAll(sides[1 - side].fd, buffer, count))
                return;
        }
    }
}
