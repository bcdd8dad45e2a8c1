#pragma once

#include "client/async/Cancellation.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <memory>

class Clock;
class LoopbackReply;
class RemoteCalls;

// The agents' internal calls on their way to Vudi: each goes out as an "rpc.req" frame and is
// answered by whichever comes first, Vudi's "rpc.res" or the time-out.
class InternalCalls
{
public:
    static constexpr std::chrono::milliseconds timeout{120'000};

    InternalCalls(RemoteCalls& remote, Clock& clock);
    ~InternalCalls();
    InternalCalls(const InternalCalls&) = delete;
    InternalCalls& operator=(const InternalCalls&) = delete;

    // Sends the call, or answers 503 at once when the channel is not online.
    void call(const QString& method, const QJsonObject& params, const QString& chatId,
              qint64 generation, std::shared_ptr<LoopbackReply> reply);
    // Answers the call that Vudi's "rpc.res" frame is for; false when none is pending under
    // its id (a late answer, or an answer to nothing).
    bool settle(const QJsonObject& frame);
    int pending() const { return int(m_calls.size()); }

    // The HTTP status of an internal call's error code.
    static int status(const QString& code);

private:
    struct Pending
    {
        std::shared_ptr<LoopbackReply> reply;
        Cancellation timer;
    };

    void expire(const QString& id);
    static void answer(LoopbackReply& reply, const QJsonObject& frame);

    RemoteCalls& m_remote;
    Clock& m_clock;
    QHash<QString, Pending> m_calls;
};
