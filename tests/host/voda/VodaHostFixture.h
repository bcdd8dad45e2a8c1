/*
 * Builds a complete host for tests: a home folder of its own, a fake server, a clock that only
 * tests move, and sessions that record calls instead of working. A test first prepares the state
 * and the stored session folders, then calls makeHost(), then goOnline() if it needs the channel.
 * After that, deliver() pushes frames in and received() reads what came back. The members carry
 * this state between the steps, and the peer returned by goOnline() is passed on to the later
 * ones.
 */
#pragma once

#include "host/channel/Wire.h"
#include "host/files/Folders.h"
#include "host/link/VudiLink.h"
#include "host/session/SessionMeta.h"
#include "host/signing/InstallationKey.h"
#include "host/store/HostPaths.h"
#include "host/voda/VodaHost.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/host/voda/RecordingSession.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <gmock/gmock.h>
#include <memory>
#include <stdexcept>

// A host of an accepted sign-in with sessions that record what they are asked, against the fake
// server's device channel, in virtual time.
class VodaHostFixture : public testing::Test
{
protected:
    static QString deviceId() { return QStringLiteral("device-1"); }
    static QString version() { return QStringLiteral("0.1.0 test-host1"); }

    HostState signedIn() const
    {
        HostState state(vudi.originText(), InstallationKey());
        state.deviceId = deviceId();
        state.deviceName = QStringLiteral("Desk");
        state.accessToken = QStringLiteral("access-1");
        // Counted from the manual clock, so the token stays valid for 900 seconds of test time,
        // however long the test really runs.
        state.accessExpiresAt = clock.wallTime().addSecs(900);
        state.refreshToken = QStringLiteral("refresh-1");
        state.confirmedAt = clock.wallTime();
        return state;
    }

    // A real folder on disk registered with both grants on, or with the given ones.
    HostState::Folder registeredFolder(const QString& id, bool appControl = true, bool tavro = true)
    {
        const QString path = home.root() + QStringLiteral("/work-") + id;
        // Created first, because the real path dereferenced next can only be found for a folder
        // that exists.
        QDir().mkpath(path);
        const QString real = *Folders::realPath(path);
        HostState::Folder folder(id, real, QStringLiteral("Folder ") + id);
        folder.appControl = appControl;
        folder.tavroDelegation = tavro;
        // Taken while the folder is in place. A test that renames the folder later leaves this
        // identity behind with a path that no longer leads to it.
        folder.canonicalId = Folders::identity(real);
        return folder;
    }

    // The cwd is the home's root even when the folder id names a registered folder, whose path is
    // "work-" plus the id below that root.
    SessionMeta meta(const QString& chatId, const QString& workspaceId = QStringLiteral("w1"),
                     double startedAt = 1000) const
    {
        SessionMeta meta;
        meta.format = 1;
        meta.chatId = chatId;
        meta.workspaceId = workspaceId;
        meta.cwd = home.root();
        meta.mode = QStringLiteral("direct");
        meta.server = vudi.originText();
        meta.deviceId = deviceId();
        meta.startedAt = startedAt;
        return meta;
    }

    // Stores a session folder as an earlier run left it.
    void storeSession(const QString& name, const QByteArray& metaJson) const
    {
        const QString folder = home.file(QStringLiteral("sessions/") + name);
        QDir().mkpath(folder);
        // Has to happen before makeHost() for the session to be there when the host is built.
        HostPaths::write(metaJson, folder + QStringLiteral("/meta.json"));
    }

    Session::Factory factory()
    {
        return [this](SessionHost&, SessionMeta meta, bool) -> std::shared_ptr<Session> {
            // The list is read at each call, so ids have to be added before the host builds the
            // session.
            if (unbuildable.contains(meta.chatId))
                throw std::runtime_error("cannot build");
            auto session = std::make_shared<RecordingSession>(std::move(meta));
            // Asks the session for the chat id, because the local meta has been moved from by now.
            session->folder = home.file(QStringLiteral("sessions/") + session->meta().chatId);
            // A second owner, so a test can still look at a session after the host has let it go.
            built.append(session);
            return session;
        };
    }

    void makeHost(std::optional<HostState> state = std::nullopt)
    {
        // Made before the host, which is given a reference to it.
        link = std::make_unique<VudiLink>(state.value_or(signedIn()), store, clock, false,
                                          vudi.clientTls());
        // The last argument replaces a choice within a range by its lower end, so that it comes
        // out the same in every run.
        host = std::make_unique<VodaHost>(*link, version(), factory(), clock,
                                          [](qint64 low, qint64) { return low; });
        // Connected after construction, so the list holds only statuses published later.
        QObject::connect(host.get(), &VodaHost::changed,
                         [this](const VodaHost::Status& status) { statuses.append(status); });
    }

    // The fake session the host holds for a chat.
    RecordingSession* session(const QString& chatId) const
    {
        const auto found = host->sessions().find(chatId);
        return found == host->sessions().end()
                   ? nullptr
                   : static_cast<RecordingSession*>(found->second.get());
    }

    // Starts the channel and answers its hello; null unless it went online.
    FakeSocketClient* goOnline(const QStringList& agreed = {})
    {
        host->start();
        // Waits for one client more than there are now, so a second call after a drop does not
        // settle for the old connection.
        if (!endpoint->waitForClients(int(endpoint->clients().size()) + 0 + 1))
            return nullptr;
        FakeSocketClient* peer = endpoint->lastClient();
        // The host speaks first. Its hello has to be there before the reply is sent, and
        // received() relies on it being the first text.
        if (!peer->waitForTexts(1))
            return nullptr;
        peer->sendText(
            text({{QStringLiteral("type"), QStringLiteral("hello.ack")},
                  {QStringLiteral("capabilities"), QJsonArray::fromStringList(agreed)}}));
        return waitUntil([this] { return host->online(); }) ? peer : nullptr;
    }

    // Sends Vudi's frame and waits until everything sent before it has been handled.
    void deliver(FakeSocketClient* peer, const QJsonObject& frame)
    {
        peer->sendText(text(frame));
        const int marker = ++markers;
        // The host answers a call to this unknown method with an error. Since the marker follows
        // the frame on the same connection, its reply shows that the frame was taken in. Work that
        // the frame only started may still be running.
        peer->sendText(text({{QStringLiteral("type"), QStringLiteral("rpc.req")},
                             {QStringLiteral("id"), QStringLiteral("marker-%1").arg(marker)},
                             {QStringLiteral("method"), QStringLiteral("marker")}}));
        // The closing quote matters: without it, marker 1 would also be found in the reply to
        // marker 10. The match also relies on JSON written without spaces.
        const QString answered = QStringLiteral("\"id\":\"marker-%1\"").arg(marker);
        EXPECT_TRUE(waitUntil([&] {
            for (const QString& sent : peer->texts())
                if (sent.contains(answered))
                    return true;
            return false;
        }));
    }

    // What the host sent after its hello, markers left out.
    static QList<QJsonObject> received(FakeSocketClient* peer)
    {
        QList<QJsonObject> frames;
        const QStringList texts = peer->texts();
        // Starts at 1 to skip the hello.
        for (qsizetype i = 1; i < texts.size(); ++i) {
            const QJsonObject frame = QJsonDocument::fromJson(texts.at(i).toUtf8()).object();
            if (!frame.value(QLatin1String("id")).toString().startsWith(QLatin1String("marker-")))
                frames.append(frame);
        }
        return frames;
    }

    static QJsonObject withoutVersion(QJsonObject frame)
    {
        frame.remove(QStringLiteral("v"));
        return frame;
    }

    // Adds the protocol version to every frame the tests send, so the literals can leave it out.
    static QString text(QJsonObject frame)
    {
        frame.insert(QStringLiteral("v"), Wire::protocolVersion);
        return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    }

    ScopedHostHome home;
    FakeVudi vudi;
    MemorySecretStore store;
    ManualClock clock;
    // The initializer uses the fake server, so this has to be declared after it.
    FakeSocketEndpoint* endpoint = vudi.websocket(u"/api/voda/connect");
    QStringList unbuildable;
    QList<std::shared_ptr<RecordingSession>> built;
    // Declared after the home, server, store and clock, and before the host. Members are destroyed
    // in reverse order, so the host goes first, then the link, then what both were built on.
    std::unique_ptr<VudiLink> link;
    std::unique_ptr<VodaHost> host;
    QList<VodaHost::Status> statuses;
    int markers = 0;
};
