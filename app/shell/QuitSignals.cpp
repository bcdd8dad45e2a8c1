/*
 * Carries SIGTERM and SIGINT out of the signal handler into the Qt event loop. The handler writes
 * a byte to one end of a socket pair; a notifier on the other end runs drain(), which emits
 * requested(). The pair and the earlier signal actions are globals because a handler is given no
 * object.
 */
#include "app/shell/QuitSignals.h"

#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::array<int, 2> pipeEnds = {-1, -1};
struct sigaction previousTerm;
struct sigaction previousInt;

void handle(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

void install(int number, struct sigaction& previous)
{
    struct sigaction action = {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, &previous);
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        return;
    pipeEnds = {ends[0], ends[1]};
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);
    // The handlers go in last, once there is a pair to write to.
    install(SIGTERM, previousTerm);
    install(SIGINT, previousInt);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // The earlier handling returns before the ends close, so no signal writes to a closed
    // descriptor.
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds = {-1, -1};
}

void QuitSignals::drain()
{
    char bytes[64];
    bool any = false;
    // The ends are non-blocking, so reading stops when empty; several waiting signals make one
    // request.
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        Q_EMIT requested();
}
