#pragma once

#include "client/async/Cancellation.h"
#include "host/gateway/RequestParser.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class LoopbackReply;
class QSocketNotifier;

// Receives the one request of a new connection. It gives up when the request is malformed, the
// agent closes its side early, or the whole request has not arrived within the time allowed, so
// a stalled client cannot keep the connection. Reports once, then reads no more.
class LoopbackReader : public QObject
{
    Q_OBJECT

public:
    // The request, or nothing when it could not be read.
    using Done = std::function<void(LoopbackReader*, std::optional<LoopbackRequest>)>;

    LoopbackReader(std::shared_ptr<LoopbackReply> reply, Clock& clock,
                   std::chrono::milliseconds allowed, Done done, QObject* parent = nullptr);
    ~LoopbackReader() override;

    const std::shared_ptr<LoopbackReply>& reply() const { return m_reply; }

private:
    void receive();
    void expire();
    void finish();

    std::shared_ptr<LoopbackReply> m_reply;
    Done m_done;
    RequestParser m_parser;
    QByteArray m_buffer;
    QSocketNotifier* m_readable;
    Cancellation m_deadline;
    bool m_finished = false;
};
