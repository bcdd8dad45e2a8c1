#pragma once

#include "client/async/Cancellation.h"
#include "host/gateway/LoopbackRequest.h"

#include <QObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

class Clock;
class LoopbackReply;
class VudiConnections;
class VudiLink;

// Relays the agents' chat-completions requests to Vudi's device model endpoint with the device
// token, and Vudi's answer back as it arrives. When Vudi refuses the token, it refreshes it and
// tries once more. Requests travel over connections to Vudi kept open between them; a request
// whose connection fails before any of it was written goes once over a new one, and one that
// was written is never sent again. Lives on the link's thread; going away ends the relays in
// flight.
class ModelRelay : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds transferTimeout{900'000};

    ModelRelay(VudiLink& link, Clock& clock, QObject* parent = nullptr);
    ~ModelRelay() override;

    // Starts the relay and returns at once; the reply is answered exactly once.
    void start(LoopbackRequest request, std::shared_ptr<LoopbackReply> reply, QString chatId,
               qint64 generation);

    // Whether the agent asked for a token stream: a body that is a JSON object whose "stream"
    // is the boolean true.
    static bool streams(const QByteArray& body);

private:
    QCoro::Task<void> relay(LoopbackRequest request, std::shared_ptr<LoopbackReply> reply,
                            QString chatId, qint64 generation);
    // The request's text, or nothing when a value cannot be written into a header.
    std::optional<QByteArray> upstream(const QString& token, bool stream, const QString& chatId,
                                       qint64 generation, const QByteArray& body) const;

    VudiLink& m_link;
    VudiConnections* m_connections;
    Cancellation m_closing;
};
