#pragma once

#include <QJsonObject>

// The gateway's way to Vudi for the agents' internal calls: the device channel. The host wires
// it to its channel and hands every "rpc.res" frame from Vudi to Gateway::settle().
class RemoteCalls
{
public:
    virtual ~RemoteCalls() = default;

    // Whether the channel is online now (not offline, connecting or stopped).
    virtual bool online() const = 0;
    // Sends one "rpc.req" frame, windowed. Never fails towards the caller: a frame that cannot
    // go out is dropped, and the call then ends by its time-out.
    virtual void send(const QJsonObject& frame) = 0;
};
