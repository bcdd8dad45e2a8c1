#pragma once

#include "host/channel/Channel.h"
#include "host/channel/Wire.h"
#include "host/link/VudiLink.h"
#include "host/signing/InstallationKey.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gmock/gmock.h>
#include <memory>
#include <ostream>

// Failures name the state and its reason.
inline void PrintTo(const ChannelState& state, std::ostream* out)
{
    static const char* const kinds[] = {"offline", "stopped", "connecting", "online"};
    *out << kinds[int(state.kind())];
    if (!state.reason().isEmpty())
        *out << " \"" << state.reason().toStdString() << '"';
}

// A signed-in host's link and channel against the fake server's device channel endpoint, with
// virtual time and a random source that tells which ranges it was asked for.
class ChannelFixture : public testing::Test
{
protected:
    using Transport = FakeVudi::Transport;

    explicit ChannelFixture(Transport transport = Transport::plain) : vudi(transport) {}

    // The signed-in, accepted state of a device whose access token has `left` before expiry.
    HostState signedIn(std::chrono::milliseconds left = std::chrono::minutes(15)) const
    {
        HostState state(vudi.originText(), InstallationKey());
        state.deviceId = QStringLiteral("device-1");
        state.deviceName = QStringLiteral("Desk");
        state.accessToken = QStringLiteral("access-1");
        state.accessExpiresAt = clock.wallTime().addMSecs(left.count());
        state.refreshToken = QStringLiteral("refresh-1");
        state.confirmedAt = clock.wallTime();
        return state;
    }

    void makeChannel(HostState state = {}, QStringList capabilities = {})
    {
        if (state.server.isEmpty())
            state = signedIn();
        link = std::make_unique<VudiLink>(state, store, clock, false, vudi.clientTls());
        channel = std::make_unique<Channel>(*link, QStringLiteral("0.1.0 test-host1"),
                                            std::move(capabilities), clock,
                                            [this](qint64 low, qint64 high) {
                                                draws.append({low, high});
                                                return pick(low, high);
                                            });
        QObject::connect(channel.get(), &Channel::stateChanged,
                         [this](const ChannelState& state) { states.append(state); });
        QObject::connect(channel.get(), &Channel::frameReceived,
                         [this](const QJsonObject& frame) { frames.append(frame); });
        QObject::connect(channel.get(), &Channel::revoked, [this] { ++revoked; });
        channel->sessions = [this] {
            return summaries;
        };
    }

    // Starts the channel and waits for its socket and hello; null when none came.
    FakeSocketClient* connectPeer()
    {
        const qsizetype before = endpoint->clients().size();
        channel->start();
        if (!endpoint->waitForClients(int(before) + 1))
            return nullptr;
        FakeSocketClient* peer = endpoint->lastClient();
        return peer->waitForTexts(1) ? peer : nullptr;
    }

    // Connects and answers the hello; null unless the channel went online.
    FakeSocketClient* goOnline(const QStringList& agreed = {})
    {
        FakeSocketClient* peer = connectPeer();
        if (!peer)
            return nullptr;
        peer->sendText(
            text({{QStringLiteral("type"), QStringLiteral("hello.ack")},
                  {QStringLiteral("v"), 1},
                  {QStringLiteral("capabilities"), QJsonArray::fromStringList(agreed)}}));
        return waitUntil([this] { return channel->state() == ChannelState::online(); }) ? peer
                                                                                        : nullptr;
    }

    // Waits until everything the peer sent before has reached the channel.
    bool roundTrip(FakeSocketClient* peer)
    {
        const qsizetype before = frames.size();
        peer->sendText(QStringLiteral(R"({"type":"prompt.ack","v":1})"));
        return waitUntil([&] { return frames.size() > before; });
    }

    // Lets virtual time pass while online, one ping at a time, each answered before the next.
    bool passOnline(FakeSocketClient* peer, std::chrono::seconds total)
    {
        for (auto passed = std::chrono::seconds(0); passed < total;) {
            const auto step = std::min(total - passed, std::chrono::seconds(Channel::pingInterval));
            const int pings = peer->pingsReceived();
            clock.advance(step);
            passed += step;
            if (passed % Channel::pingInterval == std::chrono::seconds(0) &&
                (!waitUntil([&] { return peer->pingsReceived() > pings; }) || !roundTrip(peer)))
                return false;
        }
        return true;
    }

    // Waits for the peer's next text message and reads it as JSON.
    static QJsonObject nextFrame(FakeSocketClient* peer, int index)
    {
        if (!peer->waitForTexts(index + 1))
            return {};
        return QJsonDocument::fromJson(peer->texts().at(index).toUtf8()).object();
    }

    static QString text(const QJsonObject& frame)
    {
        return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    }

    ScopedHostHome home;
    FakeVudi vudi;
    MemorySecretStore store;
    ManualClock clock;
    FakeSocketEndpoint* endpoint = vudi.websocket(u"/api/voda/connect");
    std::unique_ptr<VudiLink> link;
    std::unique_ptr<Channel> channel;

    QList<ChannelState> states;
    QList<QJsonObject> frames;
    int revoked = 0;
    QList<QJsonObject> summaries;
    QList<std::pair<qint64, qint64>> draws;
    std::function<qint64(qint64, qint64)> pick = [](qint64 low, qint64) {
        return low;
    };
};
