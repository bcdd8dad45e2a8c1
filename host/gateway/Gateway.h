#pragma once

#include "host/gateway/InternalCalls.h"
#include "host/gateway/Loopback.h"
#include "host/gateway/LoopbackKeys.h"

#include <QObject>
#include <memory>

class Clock;
class LoopbackReply;
class ModelRelay;
class RemoteCalls;
class VudiLink;

// The agents' door to Vudi: a loopback server that admits a request only with a bearer key of a
// running agent session, of the kind its route wants, and then relays it: "/v1/chat/completions"
// (model key) to Vudi's model endpoint, "/internal/<method>" (internal key) as a remote call
// over the device channel. Lives on the link's thread, as does everything it calls.
class Gateway : public QObject
{
    Q_OBJECT

public:
    // Opens the loopback server; throws its HostError "loopback".
    Gateway(VudiLink& link, RemoteCalls& remote, Clock& clock,
            Loopback::Limits limits = Loopback::Limits(), QObject* parent = nullptr);
    ~Gateway() override;

    quint16 port() const { return m_loopback->port(); }
    // Sessions enter their keys here once their agent runs, and are unregistered when it ends.
    LoopbackKeys& keys() { return m_keys; }
    // Vudi's "rpc.res" for one of the agents' calls; false when no call waits for it.
    bool settle(const QJsonObject& frame) { return m_calls.settle(frame); }
    // Stops taking connections; requests already received are still answered.
    void close() { m_loopback->close(); }

    // Whether an internal method name may travel to Vudi.
    static bool allowedMethod(const QString& method);

private:
    void gate(LoopbackRequest request, std::shared_ptr<LoopbackReply> reply);
    void internal(const LoopbackRequest& request, const KeyHolder& holder,
                  std::shared_ptr<LoopbackReply> reply);

    LoopbackKeys m_keys;
    InternalCalls m_calls;
    ModelRelay* m_models;
    // Last, so that no request reaches the gateway before the rest is in place.
    Loopback* m_loopback;
};
