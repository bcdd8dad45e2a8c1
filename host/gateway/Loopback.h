#pragma once

#include "host/gateway/LoopbackRequest.h"

#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class LoopbackReader;
class LoopbackReply;
class QTcpServer;

// A small HTTP/1.1 server on 127.0.0.1 at a port the system chooses, through which the agents
// reach the host. It reads one request per connection and hands it, with the reply of that
// connection, to its handler; an unreadable request is answered 400 here. It knows nothing of
// keys or routes. Runs on the thread that made it.
class Loopback : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(LoopbackRequest, std::shared_ptr<LoopbackReply>)>;

    struct Limits
    {
        // The whole request must arrive within this time of the connection.
        std::chrono::milliseconds receive{30'000};
        // Connections still sending their request at once; more wait in the backlog.
        int reading = 16;
    };

    // Throws HostError "loopback" when it cannot listen. From then on a send to an agent that
    // has gone fails instead of ending the process.
    Loopback(Handler handler, Clock& clock, Limits limits, QObject* parent = nullptr);
    Loopback(Handler handler, Clock& clock, QObject* parent = nullptr);
    ~Loopback() override;

    quint16 port() const { return m_port; }
    // Stops listening; connections already accepted are still served.
    void close();

private:
    void accept(int descriptor);
    void startReading(int descriptor);
    void read(LoopbackReader* reader, std::optional<LoopbackRequest> request);

    Handler m_handler;
    Clock& m_clock;
    Limits m_limits;
    QTcpServer* m_listener;
    quint16 m_port = 0;
    QSet<LoopbackReader*> m_reading;
    // Accepted while the cap was reached; read in turn as others finish.
    QList<int> m_waiting;
};
