#pragma once

#include "host/gateway/Gateway.h"
#include "host/gateway/KeyHolder.h"
#include "host/gateway/RemoteCalls.h"
#include "tests/host/LinkFixture.h"
#include "tests/host/gateway/AgentClient.h"

// The device channel as the gateway sees it: online or not, and the frames it was given.
class FakeRemoteCalls final : public RemoteCalls
{
public:
    bool online() const override { return isOnline; }
    void send(const QJsonObject& frame) override { frames.append(frame); }

    bool isOnline = true;
    QList<QJsonObject> frames;
};

class FakeSession final : public KeyHolder
{
public:
    QString chatId() const override { return chat; }
    qint64 generation() const override { return number; }

    QString chat = QStringLiteral("chat-1");
    qint64 number = 3;
};

// A gateway on a signed-in link to the fake Vudi server, with one session's keys entered.
class GatewayFixture : public LinkFixture
{
protected:
    GatewayFixture() { gateway.keys().enter(session, modelKey, internalKey); }

    // Sends one request and waits for the whole answer.
    std::unique_ptr<AgentClient> ask(const QByteArray& method, const QByteArray& target,
                                     const QList<std::pair<QByteArray, QByteArray>>& headers,
                                     const QByteArray& body = {})
    {
        auto agent = start(method, target, headers, body);
        agent->receiveAll();
        return agent;
    }

    // Sends one request without waiting for its answer.
    std::unique_ptr<AgentClient> start(const QByteArray& method, const QByteArray& target,
                                       const QList<std::pair<QByteArray, QByteArray>>& headers,
                                       const QByteArray& body = {})
    {
        auto agent = std::make_unique<AgentClient>(gateway.port());
        agent->send(AgentClient::request(method, target, headers, body));
        return agent;
    }

    static std::pair<QByteArray, QByteArray> bearer(const QString& key)
    {
        return {"Authorization", "Bearer " + key.toUtf8()};
    }

    const QString modelKey = QStringLiteral("vmk-") + QString(43, QLatin1Char('m'));
    const QString internalKey = QStringLiteral("vik-") + QString(43, QLatin1Char('i'));
    FakeRemoteCalls remote;
    FakeSession session;
    std::unique_ptr<VudiLink> vudiLink = link(signedIn());
    Gateway gateway{*vudiLink, remote, clock};
};
