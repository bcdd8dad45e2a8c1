#pragma once

#include "tests/app/WorkspaceFixture.h"
#include "tests/app/livefeed/CountingClock.h"
#include "tests/support/WaitUntil.h"

#include "app/workspace/LiveFeedPing.h"

#include <QJsonDocument>
#include <chrono>

using namespace std::chrono_literals;

// One follow() of the workspace, run without anyone awaiting it.
struct Following
{
    Cancellation cancellation;
    bool done = false;
};

inline QJsonObject jsonOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

inline QString textOf(const QJsonObject& frame)
{
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

// A chat of a Voda session that this application can drive once the workspace lists its
// computer and folder (see driveable()).
inline QJsonObject vodaChat(const QString& id)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("execution"),
             QJsonObject{{QStringLiteral("kind"), QStringLiteral("device")},
                         {QStringLiteral("deviceId"), QStringLiteral("d1")},
                         {QStringLiteral("workspaceId"), QStringLiteral("f1")},
                         {QStringLiteral("connection"), QStringLiteral("online")},
                         {QStringLiteral("controllerRevision"), 3}}}};
}

class LiveFeedFixture : public WorkspaceFixture
{
protected:
    LiveFeedFixture()
    {
        workspace = std::make_unique<Workspace>(
            api, Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}}),
            Controller::application(QStringLiteral("client-1")), preferences, counting);
    }

    // The workspace's work ends while the clock it sleeps on is still there.
    ~LiveFeedFixture() override { workspace.reset(); }

    std::shared_ptr<Following> follow(std::optional<QString> chat,
                                      std::optional<QString> device = std::nullopt)
    {
        auto following = std::make_shared<Following>();
        auto runner = [](Workspace* workspace, std::optional<QString> open,
                         std::optional<QString> watched,
                         std::shared_ptr<Following> state) -> QCoro::Task<void> {
            co_await workspace->openChat().follow(std::move(open), std::move(watched),
                                                  state->cancellation);
            state->done = true;
        };
        runner(workspace.get(), std::move(chat), std::move(device), following);
        return following;
    }

    // The n-th connection the feed took (1 is the first), once its first frame came.
    FakeSocketClient* connection(int n)
    {
        if (!feed->waitForClients(n))
            return nullptr;
        FakeSocketClient* client = feed->clients().at(n - 1);
        return client->waitForTexts(1) ? client : nullptr;
    }

    static QJsonObject sent(FakeSocketClient* client, int index)
    {
        return jsonOf(client->texts().value(index));
    }

    static void push(FakeSocketClient* client, const QJsonObject& frame)
    {
        client->sendText(textOf(frame));
    }

    // Waits until the loop waits `delay` after its `ended`-th connection (or attempt) ended.
    // Shorter debounced reloads may be pending too; they fall due before the loop's wait.
    bool waitsFor(std::chrono::milliseconds delay, int ended)
    {
        return waitUntil([&] {
            const QList<std::chrono::milliseconds> pending = clock.pendingDelays();
            return counting.cancelled(LiveFeedPing::interval) == ended && !pending.isEmpty() &&
                   pending.last() == delay && !workspace->openChat().connected();
        });
    }

    int probes() const { return int(vudi.requestsTo("/api/auth/me").size()); }

    // Lists the computer and folder of vodaChat() with what driving it needs.
    void driveable()
    {
        PartWrites::setVodaEnabled(*workspace, true);
        PartWrites::setDevices(*workspace,
                               {Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")},
                                                   {QStringLiteral("online"), true},
                                                   {QStringLiteral("appleControl"), true}})});
        PartWrites::setFolders(*workspace,
                               {Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("f1")},
                                                   {QStringLiteral("appControl"), true}})});
    }

    CountingClock counting{clock};
    FakeSocketEndpoint* feed = vudi.websocket("/api/ws");
};
