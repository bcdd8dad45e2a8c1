#pragma once

#include "host/HostError.h"
#include "host/channel/Wire.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

class Clock;
class Session;
class VudiLink;
struct PiRuntime;

// What an agent session needs of the Voda host that owns it. Every call is made on the host's
// thread; the host outlives its sessions.
class SessionHost
{
public:
    virtual ~SessionHost() = default;

    // Sends a frame to Vudi on the channel, windowed; dropped while the channel is not online.
    virtual void send(const QJsonObject& frame) = 0;
    // Sends a frame already encoded by Wire, windowed, as send() sends the frame itself.
    virtual void sendEncoded(QByteArray text) { send(Wire::unencoded(text)); }
    // The channel agreed the capability "replication" with Vudi on its current socket.
    virtual bool replicates() const = 0;
    // Sends Vudi {"type": "error", "voda": code, "message", "ref": ref or "command"}, windowed.
    virtual void refuse(const std::optional<QString>& ref, const QString& code,
                        const QString& message) = 0;
    // The grant check of a registered folder: nothing when the work may go on, else the
    // refusal ("device_offline" while closing, "registration_disabled" otherwise).
    virtual std::optional<HostError> allowed(const QString& folderId, bool tavro) const = 0;
    // Hands the host's current status to its change callback.
    virtual void publish() = 0;

    // The host's home folder; session folders live in its "sessions".
    virtual QString home() const = 0;
    // Timers of the sessions (the marker watch, request time-outs) run on this clock.
    virtual Clock& clock() = 0;

    // Used by the agent's launch: the loopback keys of a launched agent, entered as the model
    // and the internal key of the session until unregistered when the agent ends.
    virtual void enterKeys(Session& session, const QString& modelKey,
                           const QString& internalKey) = 0;
    virtual void unregister(Session& session) = 0;
    // The loopback gateway's port, absent when it is not open.
    virtual std::optional<quint16> gatewayPort() const = 0;
    virtual VudiLink& link() = 0;
    // The installed Node and Pi; every caller shares one installation at a time.
    virtual QCoro::Task<PiRuntime> runtime() = 0;
    // The installed host extension's "index.ts".
    virtual QCoro::Task<QString> extensionPath() = 0;
    // Brings the registered folders and their grants up to date with Vudi; throws its failure.
    virtual QCoro::Task<void> syncFolders() = 0;
};
