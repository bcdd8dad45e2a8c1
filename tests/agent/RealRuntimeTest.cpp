/*
 * Runs a real Node and a real Pi through one life cycle: installed from a loopback HTTPS server,
 * found again without a second download, then used as an agent that trades one JSON object per
 * line over its standard streams. The stages share one temporary home and depend on their order:
 * the install supplies the programs, the configuration written next points the agent at the fake
 * server, and the closing sweep looks for the marker placed in the agent's environment. Test and
 * server share a thread, so waiting for an agent line has to keep the event loop turning.
 */
#include "host/runtime/PiExtension.h"
#include "host/runtime/PiRuntime.h"
#include "host/runtime/ProcessTable.h"
#include "host/runtime/Sweep.h"
#include "host/signing/Sha256Hex.h"
#include "tests/host/ScopedVariable.h"
#include "tests/host/runtime/RuntimeFiles.h"
#include "tests/host/runtime/RuntimeFixtures.h"
#include "tests/host/runtime/TestExtension.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ChatCompletionStub.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/WaitUntil.h"

#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>
#include <gmock/gmock.h>

using namespace RuntimeFiles;

namespace {

// A program that cannot start yields an empty string, so the caller's comparison fails.
QString versionOf(const QString& node)
{
    QProcess process;
    process.start(node, {QStringLiteral("--version")});
    process.waitForFinished(60'000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The agent's next output line that `wanted` accepts, or an empty object when none came. The
// event loop runs meanwhile: the fake server the agent talks to lives on this thread.
QJsonObject lineWhere(QProcess& agent, const std::function<bool(const QJsonObject&)>& wanted)
{
    for (;;) {
        // Lines that `wanted` turns down are consumed for good, so callers have to ask in the
        // order the agent prints: a search for a later line discards everything before it.
        while (agent.canReadLine()) {
            const QByteArray text = agent.readLine();
            // Text that is no JSON object parses to an empty object, which the predicates in use
            // reject, so stray output is skipped.
            const QJsonObject line = QJsonDocument::fromJson(text).object();
            if (wanted(line))
                return line;
        }
        // The two minutes bound the wait for one further line, not the whole search: an unwanted
        // line that arrives starts them afresh.
        if (!waitUntil([&agent] { return agent.canReadLine(); }, 120'000))
            return {};
    }
}

// Checks the type as well as the id, and drops events printed before the response. On a timeout
// the result is empty, so a caller's lookups give undefined values and its expectations fail.
QJsonObject answerTo(QProcess& agent, const QString& id)
{
    return lineWhere(agent, [id](const QJsonObject& line) {
        return line.value(QLatin1String("type")) == QLatin1String("response") &&
               line.value(QLatin1String("id")) == id;
    });
}

void send(QProcess& agent, const QJsonObject& command)
{
    // A line break ends a command, so the JSON has to be compact: the indented form would spread
    // one object over several lines. Breaks inside strings are escaped and do no harm.
    agent.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
}

// Pi's model configuration: one OpenAI-compatible provider on the fake server.
void configureModels(const QString& agentFolder, const FakeVudi& site)
{
    // This id and the provider's key below form the `velquarin/stub` that startAgent passes as the
    // model; the three have to change together.
    const QJsonObject model{{QStringLiteral("id"), QStringLiteral("stub")}};
    const QJsonObject provider{
        {QStringLiteral("baseUrl"), site.originText() + QStringLiteral("/v1")},
        {QStringLiteral("api"), QStringLiteral("openai-completions")},
        {QStringLiteral("apiKey"), QStringLiteral("model-key-0123")},
        {QStringLiteral("models"), QJsonArray{model}}};
    const QJsonObject models{
        {QStringLiteral("providers"), QJsonObject{{QStringLiteral("velquarin"), provider}}}};
    // Both files go where startAgent points the agent, and have to be there before it starts: Node
    // reads its extra certificates once, at launch.
    put(agentFolder + QStringLiteral("/models.json"), QJsonDocument(models).toJson());
    put(agentFolder + QStringLiteral("/test-ca.pem"), TestCertificates::shared().ca.toPem());
}

// Pi started the way the host launches it, with the extension from Vudi's answer, and marked.
void startAgent(QProcess& agent, const PiRuntime& runtime, const QString& home,
                const QString& extension, const QString& marker)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Node trusts the fake server's authority for this process only.
    environment.insert(QStringLiteral("NODE_EXTRA_CA_CERTS"),
                       home + QStringLiteral("/agent/test-ca.pem"));
    environment.insert(QStringLiteral("PI_OFFLINE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PI_TELEMETRY"), QStringLiteral("0"));
    environment.insert(QStringLiteral("PI_SKIP_VERSION_CHECK"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PI_CODING_AGENT_DIR"), home + QStringLiteral("/agent"));
    // The sweep gets the same marker in its LaunchMark; with a different value here it could not
    // tie this process to the launch.
    environment.insert(QStringLiteral("VELQUARIN_HOST_SESSION"), marker);
    agent.setProcessEnvironment(environment);
    agent.setWorkingDirectory(home);
    // Errors go to the test's own error stream, which keeps them out of the lines that lineWhere
    // parses.
    agent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    agent.start(runtime.node, {runtime.entry(), QStringLiteral("--session"),
                               home + QStringLiteral("/session.jsonl"), QStringLiteral("--model"),
                               QStringLiteral("velquarin/stub"), QStringLiteral("--no-approve"),
                               QStringLiteral("--no-extensions"), QStringLiteral("-e"), extension});
}

// The whole installation with the real programs: the real Node release archive served over
// HTTPS from loopback, unpacked by tar, then the host's pinned Pi installed by that Node's own
// npm from the prepared cache, never from the network.
TEST(RealRuntime, InstallsNodeAndPiThenFindsThemInPlace)
{
    const QByteArray archive = read(RuntimeFixtures::nodeArchive());
    const ScopedVariable cache("npm_config_cache", QFile::encodeName(RuntimeFixtures::npmCache()));
    const ScopedVariable offline("npm_config_offline", QByteArray("true"));
    const ScopedVariable node("VELQUARIN_NODE", std::nullopt);
    const ScopedVariable pi("VELQUARIN_PI_ROOT", std::nullopt);
    QTemporaryDir home;
    FakeVudi site;
    FakeReply reply;
    reply.body = archive;
    site.on("GET", QStringLiteral("/dist/v24.21.0/node-v24.21.0-linux-x64.tar.gz"), reply);
    // The digest is taken from the very bytes the server hands out, so it fits whichever archive
    // the fixture supplies, while the version in the paths stays fixed.
    const NodeRelease release{
        site.url(u""), {{QStringLiteral("linux-x64"), sha256Hex(archive)}}, site.clientTls()};
    QStringList logged;
    const auto log = [&logged](const QString& text) {
        logged.append(text);
    };

    const PiRuntime runtime = awaitTask(PiRuntime::ensure(home.path(), log, release), 280'000);

    const QString folder = home.path() + QStringLiteral("/runtime");
    EXPECT_EQ(runtime.node, folder + QStringLiteral("/node-v24.21.0-linux-x64/bin/node"));
    EXPECT_EQ(runtime.pi,
              folder + QStringLiteral("/pi-1.0.3/node_modules/@earendil-works/pi-coding-agent"));
    EXPECT_EQ(versionOf(runtime.node), QStringLiteral("v24.21.0"));
    EXPECT_TRUE(QFileInfo(runtime.entry()).isFile());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/pi-1.0.3/node_modules/jiti")).isDir())
        << "the entry script loads it from the install's own node_modules";
    EXPECT_EQ(entries(folder),
              (QStringList{QStringLiteral("node-v24.21.0-linux-x64"), QStringLiteral("pi-1.0.3")}));
    EXPECT_EQ(logged, (QStringList{QStringLiteral("Downloading Node v24.21.0\u2026"),
                                   QStringLiteral("Installing Pi 1.0.3\u2026")}));

    // Found on disk the second time: no request, no npm.
    logged.clear();
    const PiRuntime again = awaitTask(PiRuntime::ensure(home.path(), log, release));
    EXPECT_EQ(again.node, runtime.node);
    EXPECT_EQ(again.pi, runtime.pi);
    EXPECT_TRUE(logged.isEmpty());
    // Covers both calls: the single request is the first call's archive download. It has to be
    // checked before the agent runs, since its model request adds to the count.
    EXPECT_EQ(site.requests().size(), 1);

    // The installed agent loads the host's extension, takes its key, asks the model stub and
    // journals the answer; a sweep of its marker ends it.
    site.on(
        "POST", QStringLiteral("/v1/chat/completions"),
        ChatCompletionStub::handler("model-key-0123", QStringLiteral("stub"),
                                    {QStringLiteral("Hello "), QStringLiteral("from the stub.")}));
    configureModels(home.path() + QStringLiteral("/agent"), site);
    const QString extension = PiExtension::install(TestExtension::answer(), home.path());
    const LaunchMark launch{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                            ProcessTable::system().now()};
    QProcess agent;
    startAgent(agent, runtime, home.path(), extension, launch.marker);
    ASSERT_TRUE(agent.waitForStarted());

    send(agent, {{QStringLiteral("id"), QStringLiteral("r1")},
                 {QStringLiteral("type"), QStringLiteral("get_commands")}});
    const QJsonArray commands = answerTo(agent, QStringLiteral("r1"))
                                    .value(QLatin1String("data"))
                                    .toObject()
                                    .value(QLatin1String("commands"))
                                    .toArray();
    // Exactly one match is wanted: a command that is absent gives 0 and one registered twice gives
    // 2.
    const auto named = std::count_if(commands.begin(), commands.end(), [](const QJsonValue& c) {
        return c.toObject().value(QLatin1String("name")) == QLatin1String("velquarin-auth");
    });
    EXPECT_EQ(named, 1);

    // The key goes in as a slash command before the first real prompt. `handled` and the single
    // model request counted later show that its text was not passed on to the model.
    send(agent, {{QStringLiteral("id"), QStringLiteral("r2")},
                 {QStringLiteral("type"), QStringLiteral("prompt")},
                 {QStringLiteral("message"), QStringLiteral("/velquarin-auth abcd-0123")}});
    const QJsonObject auth = answerTo(agent, QStringLiteral("r2"));
    EXPECT_EQ(auth.value(QLatin1String("success")), QJsonValue(true));
    EXPECT_EQ(auth.value(QLatin1String("data")).toObject().value(QLatin1String("disposition")),
              QStringLiteral("handled"));

    send(agent, {{QStringLiteral("id"), QStringLiteral("r3")},
                 {QStringLiteral("type"), QStringLiteral("prompt")},
                 {QStringLiteral("message"), QStringLiteral("Say hello.")}});
    // The response is awaited before `agent_end`; the other way round, the search for the end
    // would swallow it.
    EXPECT_EQ(answerTo(agent, QStringLiteral("r3")).value(QLatin1String("success")),
              QJsonValue(true));
    const QJsonObject end = lineWhere(agent, [](const QJsonObject& line) {
        return line.value(QLatin1String("type")) == QLatin1String("agent_end");
    });
    EXPECT_FALSE(end.isEmpty());
    ASSERT_EQ(site.requestsTo(u"/v1/chat/completions").size(), 1);
    EXPECT_EQ(site.requestsTo(u"/v1/chat/completions")[0].json().value(QLatin1String("stream")),
              QJsonValue(true));
    EXPECT_TRUE(
        read(home.path() + QStringLiteral("/session.jsonl")).contains("Hello from the stub."));

    const Sweep::Result swept = awaitTask(Sweep::sweep(launch, std::nullopt));
    EXPECT_TRUE(swept.empty);
    // A lower bound, as the agent may have child processes that carry the inherited marker too.
    EXPECT_GE(swept.killed, 1);
    // The sweep's own waits may already have let the process report its end.
    EXPECT_TRUE(agent.state() == QProcess::NotRunning || agent.waitForFinished());
}

} // namespace
