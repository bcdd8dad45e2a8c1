/*
 * Runs the whole host with the real agent against a fake server on loopback and follows one prompt
 * from sign-in to shutdown. The fixture's constructor registers every route the host will call,
 * open() starts the host and completes the handshake, and the test then plays the server's part
 * through the peer, sending frames and waiting for those that come back. The chat id, folder id
 * and access token are shared between stub, saved state and checks, so they must change together.
 */
#include "host/files/Folders.h"
#include "host/link/VudiLink.h"
#include "host/runtime/NodeRelease.h"
#include "host/runtime/PiRuntime.h"
#include "host/runtime/ProcessEnvironment.h"
#include "host/runtime/ProcessTable.h"
#include "host/runtime/Sweep.h"
#include "host/session/AgentSession.h"
#include "host/signing/InstallationKey.h"
#include "host/signing/Sha256Hex.h"
#include "host/voda/VodaHost.h"
#include "tests/agent/VudiPeer.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/host/ScopedVariable.h"
#include "tests/host/runtime/RuntimeFiles.h"
#include "tests/host/runtime/RuntimeFixtures.h"
#include "tests/host/runtime/TestExtension.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ChatCompletionStub.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/WaitUntil.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Installing Node and Pi from the fixtures, then the first agent start, may take minutes on a
// busy machine; each bound only keeps a broken run from hanging.
constexpr int installAndAnswer = 900'000;
// Milliseconds, like the bound above: one minute for steps that should not have to wait for the
// installation, against fifteen minutes for those that do.
constexpr int settle = 60'000;

// Ties the run together: the frames carry it, the model request repeats it in a header and the
// journal's folder is named after it.
QString chatId()
{
    return QStringLiteral("chat-real-1");
}

// The same id has to appear in the saved state, in the server's folder list and in the start call.
QString folderId()
{
    return QStringLiteral("w1");
}

QString modelRoute()
{
    return QStringLiteral("/api/voda/device/v1/chat/completions");
}

// Streamed as two pieces that join to "Hello from the stub."; the test looks for that whole
// sentence in the agent's message and in the journal, so a change here needs one there.
QStringList answerPieces()
{
    return {QStringLiteral("Hello "), QStringLiteral("from the stub.")};
}

// The text parts of an assistant message, joined; empty for any other message.
QString assistantText(const QJsonObject& event)
{
    const QJsonObject message = event.value(QLatin1String("message")).toObject();
    if (message.value(QLatin1String("role")).toString() != QLatin1String("assistant"))
        return {};
    QString text;
    for (const QJsonValue& part : message.value(QLatin1String("content")).toArray())
        if (part.toObject().value(QLatin1String("type")).toString() == QLatin1String("text"))
            text += part.toObject().value(QLatin1String("text")).toString();
    return text;
}

// The value of `name` in a process's environment, empty when it has none or cannot be read.
QString environmentValue(int pid, const QByteArray& name)
{
    // The equals sign belongs to the match, so a variable whose name merely begins with `name` is
    // not taken. For VELQUARIN_HOST_SESSION, 22 characters long, the value starts at offset 23.
    const ProcessEnvironment environment = ProcessTable::system().environment(pid);
    for (const QByteArray& entry : environment.entries)
        if (entry.startsWith(name + '='))
            return QString::fromUtf8(entry.mid(name.size() + 1));
    return {};
}

// The whole host against the fake Vudi with the real agent: Node served from loopback and
// installed with Pi by the host's own installer (npm from the prepared offline cache), the test
// extension served on Vudi's extension route, and the model stub behind Vudi's model route.
class RealAgent : public testing::Test
{
protected:
    RealAgent()
    {
        // The release gets the digest of the very bytes served here, so the fixture archive can be
        // replaced without editing a checksum.
        const QByteArray archive = RuntimeFiles::read(RuntimeFixtures::nodeArchive());
        FakeReply node;
        node.body = archive;
        vudi.on("GET", QStringLiteral("/dist/v24.21.0/node-v24.21.0-linux-x64.tar.gz"), node);
        release = NodeRelease{
            vudi.url(u""), {{NodeRelease::platformKey(), sha256Hex(archive)}}, vudi.clientTls()};

        vudi.on("GET", QStringLiteral("/api/voda/device/pi-extension"),
                FakeReply::json(200, TestExtension::answer()));
        // The stub is given the same token that signedIn() puts into the state; the two must stay
        // equal.
        vudi.on(
            "POST", modelRoute(),
            ChatCompletionStub::handler("access-1", QStringLiteral("SmartModel"), answerPieces()));

        // The folder is made first because the result of realPath() is dereferenced unchecked. The
        // identity is then taken from the resolved path, not from the one put together here.
        const QString path = home.root() + QStringLiteral("/work-") + folderId();
        QDir().mkpath(path);
        folder = HostState::Folder(folderId(), *Folders::realPath(path), QStringLiteral("Work"));
        folder.appControl = true;
        folder.tavroDelegation = false;
        folder.canonicalId = Folders::identity(folder.path);
        // Repeats the id and both flags of `folder`, so the server's list agrees with what the
        // host has saved.
        const QJsonObject listed{{QStringLiteral("id"), folder.id},
                                 {QStringLiteral("appControl"), true},
                                 {QStringLiteral("tavroDelegation"), false}};
        vudi.on(
            "GET", QStringLiteral("/api/voda/device/workspaces"),
            FakeReply::json(200, QJsonObject{{QStringLiteral("workspaces"), QJsonArray{listed}}}));
    }

    // A state as if the device had signed in just now: the access token has an hour left, and the
    // origin is the fake server's, whose port is known only at run time.
    HostState signedIn() const
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        HostState state(vudi.originText(), InstallationKey());
        state.deviceId = QStringLiteral("device-1");
        state.deviceName = QStringLiteral("Desk");
        state.accessToken = QStringLiteral("access-1");
        state.accessExpiresAt = now.addSecs(3600);
        state.refreshToken = QStringLiteral("refresh-1");
        state.confirmedAt = now;
        state.folders = {folder};
        return state;
    }

    // The host with the real sessions, online with replication agreed.
    void open()
    {
        link =
            std::make_unique<VudiLink>(signedIn(), store, Clock::system(), false, vudi.clientTls());
        // The function that picks a number from a range returns the lower bound, so nothing the
        // host draws from it varies between runs.
        host = std::make_unique<VodaHost>(*link, QStringLiteral("0.1.0 real-agent"),
                                          AgentSession::factory(), Clock::system(),
                                          [](qint64 low, qint64) { return low; });
        // Copied so that the installer owns its release and does not reach back into the fixture.
        // It is set before start(), so no session can begin with the default installer.
        const NodeRelease served = release;
        host->installer = [served](QString home) {
            return PiRuntime::ensure(std::move(home), {}, served);
        };
        host->start();
        // The handshake goes in order: the host connects, sends its first text, and only then gets
        // the acknowledgement with the agreed capabilities, after which it should count as online.
        // A failed ASSERT returns from this method only, not from the test that called it.
        ASSERT_TRUE(endpoint->waitForClients(1));
        FakeSocketClient* client = endpoint->lastClient();
        ASSERT_TRUE(client->waitForTexts(1));
        peer = std::make_unique<VudiPeer>(*client);
        peer->send({{QStringLiteral("type"), QStringLiteral("hello.ack")},
                    {QStringLiteral("capabilities"),
                     QJsonArray{QStringLiteral("replication"), QStringLiteral("control")}}});
        ASSERT_TRUE(waitUntil([this] { return host->online(); }));
    }

    // Vudi's "session/start" call; its answer.
    QJsonObject start()
    {
        peer->send(
            {{QStringLiteral("type"), QStringLiteral("rpc.req")},
             {QStringLiteral("id"), QStringLiteral("start-1")},
             {QStringLiteral("method"), QStringLiteral("session/start")},
             {QStringLiteral("chatId"), chatId()},
             {QStringLiteral("params"), QJsonObject{{QStringLiteral("workspaceId"), folderId()}}}});
        // EXPECT rather than ASSERT, as a fatal assertion cannot be used in a function that
        // returns a value. On a timeout the caller gets an empty object, and its own check of "ok"
        // then fails.
        EXPECT_TRUE(waitUntil([this] { return !peer->frames(QStringLiteral("rpc.res")).isEmpty(); },
                              settle));
        const QList<QJsonObject> answers = peer->frames(QStringLiteral("rpc.res"));
        return answers.isEmpty() ? QJsonObject() : answers.first();
    }

    // The first "session.event" frame whose event has this type, waiting for it.
    QJsonObject awaitEvent(const QString& type, int timeoutMs = settle)
    {
        // Returns the whole frame, with the generation beside the event. After a timeout the frame
        // is empty, so a pid read from it is 0 and a string is empty.
        EXPECT_TRUE(waitUntil([&] { return !peer->events(type).isEmpty(); }, timeoutMs))
            << qPrintable(type);
        const QList<QJsonObject> frames = peer->events(type);
        return frames.isEmpty() ? QJsonObject() : frames.first();
    }

    // The types of the events among `wanted` that reached Vudi, in order.
    QStringList facts(const QStringList& wanted) const
    {
        // Repeats are kept, so an event that arrives twice makes the comparison with the expected
        // list fail.
        QStringList types;
        for (const QJsonObject& frame : peer->frames(QStringLiteral("session.event"))) {
            const QString type = frame.value(QLatin1String("event"))
                                     .toObject()
                                     .value(QLatin1String("type"))
                                     .toString();
            if (wanted.contains(type))
                types.append(type);
        }
        return types;
    }

    // Why the agent did not get as far as expected: the session's failure and the failed
    // prompts' messages.
    std::string diagnosis() const
    {
        // Evaluated only when an assertion has failed. A session without a failure still adds "no
        // error", which tells it apart from having no session at all.
        QStringList found;
        for (const VodaHost::SessionStatus& session : host->snapshot().sessions)
            found.append(session.lastError.value_or(QStringLiteral("no error")));
        for (const QJsonObject& frame : peer->events(QStringLiteral("prompt_failed")))
            found.append(frame.value(QLatin1String("event"))
                             .toObject()
                             .value(QLatin1String("message"))
                             .toString());
        return found.join(QStringLiteral("; ")).toStdString();
    }

    QString journal() const
    {
        return home.file(QStringLiteral("sessions/") + chatId() + QStringLiteral("/session.jsonl"));
    }

    // The order of the members matters. The home and the variables come first, so they are in
    // place before anything else is built and are undone last.
    ScopedHostHome home;
    // npm gets the prepared cache and is told to stay offline, so a package absent from the cache
    // fails the installation instead of being downloaded.
    const ScopedVariable cache{"npm_config_cache", QFile::encodeName(RuntimeFixtures::npmCache())};
    const ScopedVariable offline{"npm_config_offline", QByteArray("true")};
    const ScopedVariable nodeOverride{"VELQUARIN_NODE", std::nullopt};
    const ScopedVariable piOverride{"VELQUARIN_PI_ROOT", std::nullopt};
    const ScopedVariable extensionOverride{"VELQUARIN_PI_EXTENSION", std::nullopt};
    FakeVudi vudi;
    // Initialized from `vudi`, so it has to be declared after it.
    FakeSocketEndpoint* endpoint = vudi.websocket(u"/api/voda/connect");
    NodeRelease release;
    HostState::Folder folder;
    // The link is given this store and the host is given the link. Members are destroyed in
    // reverse, so the host goes before the link and the link before the store.
    MemorySecretStore store;
    std::unique_ptr<VudiLink> link;
    std::unique_ptr<VodaHost> host;
    std::unique_ptr<VudiPeer> peer;
};

TEST_F(RealAgent, AnswersVudisPromptThenStopsAndLeavesNoMarkedProcess)
{
    open();
    // Needed because a fatal failure inside open() does not end the test; without it the next call
    // could use a peer that was never made.
    ASSERT_FALSE(HasFatalFailure());
    const QJsonObject started = start();
    ASSERT_EQ(started.value(QLatin1String("ok")), QJsonValue(true))
        << QJsonDocument(started).toJson().constData();
    // Vudi holds nothing of the new session yet.
    peer->send(
        {{QStringLiteral("type"), QStringLiteral("session.resume")},
         {QStringLiteral("chatId"), chatId()},
         {QStringLiteral("cursor"),
          QJsonObject{{QStringLiteral("generation"), 0}, {QStringLiteral("seq"), 0}}},
         {QStringLiteral("replica"), QJsonObject{{QStringLiteral("generation"), 0},
                                                 {QStringLiteral("offset"), 0},
                                                 {QStringLiteral("sha256"), sha256Hex({})}}}});

    // Sent with generation 0, as no engine has run yet. The launch reports generation 1, and the
    // stop further down uses that one.
    peer->send({{QStringLiteral("type"), QStringLiteral("command")},
                {QStringLiteral("chatId"), chatId()},
                {QStringLiteral("commandId"), QStringLiteral("cmd-1")},
                {QStringLiteral("kind"), QStringLiteral("prompt")},
                {QStringLiteral("generation"), 0},
                {QStringLiteral("payload"),
                 QJsonObject{{QStringLiteral("message"), QStringLiteral("Say hello.")}}}});

    // The agent starts, proves its extension loaded, takes the prompt and answers it.
    const QJsonObject launched = awaitEvent(QStringLiteral("engine_started"), installAndAnswer);
    const QJsonObject engine = launched.value(QLatin1String("event")).toObject();
    const int pid = engine.value(QLatin1String("pid")).toInt();
    // Also catches an engine that never started, since the pid is then 0; the message adds what
    // the host knows about the reason.
    ASSERT_GT(pid, 0) << diagnosis();
    // Read while it runs: the marker a sweep finds its processes by (its environment reads empty
    // until the kernel has set the program up), and the agent's start, as none of its processes
    // started before it.
    QString marker;
    // Polled, because a single read right after the launch could find the environment still empty.
    EXPECT_TRUE(waitUntil([&] {
        marker = environmentValue(pid, "VELQUARIN_HOST_SESSION");
        return !marker.isEmpty();
    }));
    EXPECT_EQ(marker.size(), 36);
    const std::optional<ProcessOrigin> agentOrigin = ProcessTable::system().origin(pid);
    ASSERT_TRUE(agentOrigin);
    const qint64 generation = launched.value(QLatin1String("generation")).toInteger();
    EXPECT_EQ(generation, 1);

    // Uses the long bound again, as loading the agent for the first time can be slow too.
    const QJsonObject ready = awaitEvent(QStringLiteral("engine_ready"), installAndAnswer);
    ASSERT_FALSE(ready.isEmpty()) << diagnosis();
    const QJsonObject delivered = awaitEvent(QStringLiteral("prompt_delivered"), installAndAnswer);
    EXPECT_EQ(delivered.value(QLatin1String("event")).toObject().value(QLatin1String("commandId")),
              QStringLiteral("cmd-1"))
        << diagnosis();

    EXPECT_TRUE(waitUntil(
        [&] {
            // Searches every message_end, as the first need not be the assistant's: for any other
            // role assistantText() gives an empty text, which does not match.
            for (const QJsonObject& frame : peer->events(QStringLiteral("message_end")))
                if (assistantText(frame.value(QLatin1String("event")).toObject()) ==
                    QStringLiteral("Hello from the stub."))
                    return true;
            return false;
        },
        installAndAnswer))
        << "no assistant message_end with the stub's answer";
    EXPECT_FALSE(awaitEvent(QStringLiteral("agent_end"), installAndAnswer).isEmpty());

    // Collects all receipts in order, so the check below demands exactly two: the first before the
    // agent had the prompt, the second after.
    QList<bool> given;
    for (const QJsonObject& receipt : peer->frames(QStringLiteral("receipt")))
        given.append(receipt.value(QLatin1String("givenToPi")).toBool());
    EXPECT_THAT(given, ElementsAre(false, true)) << "admitted, then handed to the agent";

    // The model call went through the gateway to Vudi's model route with the device token.
    const QList<FakeRequest> calls = vudi.requestsTo(modelRoute());
    // Fatal, because first() below needs at least one call.
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.first().header("authorization"), QByteArray("Bearer access-1"));
    EXPECT_EQ(calls.first().header("x-velquarin-chat"), chatId().toUtf8());
    EXPECT_EQ(calls.first().json().value(QLatin1String("stream")), QJsonValue(true));

    // Vudi's copy of the journal catches up with the agent's file.
    EXPECT_TRUE(waitUntil(
        [&] {
            // The file is read anew at each try, since it may still grow. Requiring the answer's
            // text as well keeps two empty or early copies from passing as caught up.
            const QByteArray file = RuntimeFiles::read(journal());
            return file.contains("Hello from the stub.") && peer->replica() == file;
        },
        settle))
        << "replica " << peer->replica().size() << " bytes, journal "
        << RuntimeFiles::read(journal()).size() << " bytes";
    EXPECT_THAT(peer->faults(), IsEmpty());

    // Carries the generation reported at launch, so it names the engine that is running now.
    peer->send({{QStringLiteral("type"), QStringLiteral("stop")},
                {QStringLiteral("chatId"), chatId()},
                {QStringLiteral("generation"), generation},
                {QStringLiteral("requestKey"), QStringLiteral("stop-1")}});
    EXPECT_TRUE(
        waitUntil([&] { return !peer->frames(QStringLiteral("stop.ack")).isEmpty(); }, settle));
    const QList<QJsonObject> acks = peer->frames(QStringLiteral("stop.ack"));
    // Exactly one acknowledgement may come, and it must return the request's own key.
    ASSERT_EQ(acks.size(), 1);
    EXPECT_EQ(acks.first().value(QLatin1String("requestKey")), QStringLiteral("stop-1"));
    EXPECT_EQ(acks.first().value(QLatin1String("confirmed")), QJsonValue(true));

    // Checked only now, so it covers the run up to the acknowledged stop: a second engine start or
    // a prompt delivered twice would add an entry and break the match.
    EXPECT_THAT(facts({QStringLiteral("prompt_admitted"), QStringLiteral("engine_started"),
                       QStringLiteral("engine_ready"), QStringLiteral("prompt_delivered")}),
                ElementsAre(QStringLiteral("prompt_admitted"), QStringLiteral("engine_started"),
                            QStringLiteral("engine_ready"), QStringLiteral("prompt_delivered")));

    // The bound is the test's, far above the agent's few hundred milliseconds to end.
    EXPECT_TRUE(awaitTask(host->shutdown(std::chrono::milliseconds(settle)), 2 * settle));
    // The wait for the marker above was not fatal, so the test may get here without one, and a
    // search for an empty marker would prove nothing.
    ASSERT_FALSE(marker.isEmpty());
    // Searches after the shutdown, using the marker and start time noted while the agent ran, as
    // an ended process could no longer supply them. The empty list counts only together with
    // `complete`.
    const Sweep::Marked left =
        Sweep::marked({marker, agentOrigin->started}, std::nullopt, ProcessTable::system());
    EXPECT_TRUE(left.complete);
    EXPECT_THAT(left.pids, IsEmpty());
}

} // namespace
