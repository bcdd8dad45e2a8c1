#pragma once

#include "client/async/Cancellation.h"
#include "host/gateway/LoopbackRequest.h"

#include <QObject>
#include <memory>
#include <qcorotask.h>

class LoopbackReply;
class QNetworkAccessManager;
class QNetworkRequest;
class VudiLink;

// Relays the agents' chat-completions requests to Vudi's device model endpoint with the device
// token, and Vudi's answer back as it arrives. When Vudi refuses the token, it refreshes it and
// tries once more. Lives on the link's thread; going away ends the relays in flight.
class ModelRelay : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds transferTimeout{900'000};

    explicit ModelRelay(VudiLink& link, QObject* parent = nullptr);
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
    QNetworkRequest upstream(const QString& token, bool stream, const QString& chatId,
                             qint64 generation) const;

    VudiLink& m_link;
    QNetworkAccessManager* m_network;
    Cancellation m_closing;
};
