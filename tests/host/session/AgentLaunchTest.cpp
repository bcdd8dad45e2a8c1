/*
 * Follows a launch from an admitted prompt to a running agent and covers the ways it can stop
 * before that. A gate in the fake host can hold the launch at the installation of the runtime, so
 * a test can change the session or the host halfway and then let it go on. The fake agent reports
 * the command line, folder, environment and descriptors it was started with, and the tests compare
 * them with what the session claims. Other tests cover the generation number that a launch raises,
 * the fate of queued prompts when a start fails, and the states in which a start is ignored.
 */
#include "host/store/HomeLock.h"
#include "tests/host/ScopedVariable.h"
#include "tests/host/session/FakeAgentFixture.h"

#include <QRegularExpression>
#include <fcntl.h>

namespace {

class AgentLaunchTest : public FakeAgentFixture
{
protected:
    QString entry() const { return host.piRuntime->entry(); }
};

// An item that isn't a string becomes an empty one, and a value that isn't an array gives an empty
// list, so a malformed report fails the comparison instead of crashing the test.
QStringList strings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list.append(item.toString());
    return list;
}

// This process's descriptors that a child would inherit.
QSet<int> inheritable()
{
    QSet<int> found;
    // The entries are links, and `QDir::System` is needed to list those that lead to sockets or
    // pipes rather than to files.
    const QDir folder(QStringLiteral("/proc/self/fd"));
    for (const QString& name :
         folder.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const int fd = name.toInt();
        const int flags = ::fcntl(fd, F_GETFD);
        // The listing's own descriptor is among the names but closed by now, so `fcntl` fails for
        // it and the negative result keeps it out of the set.
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            found.insert(fd);
    }
    return found;
}

TEST_F(AgentLaunchTest, AgentGetsItsCommandLineFolderAndEnvironment)
{
    // These have to be set before the launch reads the environment. The three names mix upper and
    // lower case because the host's prefixes must be recognised in either, and the fourth shows
    // that unrelated variables still get through.
    const ScopedVariable upper("PI_HIDDEN", QByteArray("1"));
    const ScopedVariable mixed("Vcode_Hidden", QByteArray("1"));
    const ScopedVariable lower("velquarin_hidden", QByteArray("1"));
    const ScopedVariable kept("FAKE_AGENT_KEPT", QByteArray("kept"));

    admit(QStringLiteral("c-1"));
    FakeAgent* launched = agent(0);
    ASSERT_NE(launched, nullptr);

    const QStringList argv = strings(launched->started.value(QStringLiteral("argv")));
    // The first item is the program itself, so the comparison starts after it.
    EXPECT_EQ(argv.mid(1),
              (QStringList{entry(), QStringLiteral("--session"),
                           sessionDir() + QStringLiteral("/session.jsonl"),
                           QStringLiteral("--model"), QStringLiteral("velquarin/SmartModel"),
                           QStringLiteral("--thinking"), QStringLiteral("off"),
                           QStringLiteral("--no-approve"), QStringLiteral("--no-extensions"),
                           QStringLiteral("-e"), QStringLiteral("/extension/index.ts")}));
    EXPECT_EQ(launched->started.value(QStringLiteral("cwd")).toString(), workspacePath());

    const QJsonObject env = launched->started.value(QStringLiteral("env")).toObject();
    for (const char* name : {"PI_HIDDEN", "Vcode_Hidden", "velquarin_hidden"})
        EXPECT_FALSE(env.contains(QLatin1String(name))) << name;
    EXPECT_EQ(launched->env(QStringLiteral("FAKE_AGENT_KEPT")), QStringLiteral("kept"));
    EXPECT_EQ(launched->env(QStringLiteral("PI_CODING_AGENT_DIR")),
              sessionDir() + QStringLiteral("/pi"));
    EXPECT_EQ(launched->env(QStringLiteral("VELQUARIN_API_URL")),
              QStringLiteral("http://127.0.0.1:47321"));
    const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuid.match(launched->env(QStringLiteral("VELQUARIN_HOST_SESSION"))).hasMatch());
    EXPECT_TRUE(QFileInfo::exists(sessionDir() + QStringLiteral("/pi/models.json")));

    const AgentSession::Keys keys = session->keys();
    const QRegularExpression body(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    EXPECT_TRUE(keys.model.startsWith(QLatin1String(AgentSession::modelKeyPrefix)));
    EXPECT_TRUE(keys.internal.startsWith(QLatin1String(AgentSession::internalKeyPrefix)));
    // Skipping four characters relies on both prefixes being that long; a longer or shorter one
    // would make the body miss its 43 characters. The bodies are compared without prefixes below,
    // as the whole keys would differ even if they shared one body.
    EXPECT_TRUE(body.match(keys.model.mid(4)).hasMatch()) << keys.model.toStdString();
    EXPECT_TRUE(body.match(keys.internal.mid(4)).hasMatch()) << keys.internal.toStdString();
    EXPECT_NE(keys.model.mid(4), keys.internal.mid(4));
    ASSERT_EQ(host.enteredKeys.size(), 1);
    // The host must have been given exactly the pair the session holds, model key first, or it
    // couldn't recognise the agent's requests by these keys.
    EXPECT_EQ(host.enteredKeys.first(), std::make_pair(keys.model, keys.internal));

    const QList<AgentSession::Entry> started = events(QStringLiteral("engine_started"));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().generation, 1);
    EXPECT_EQ(started.first().event.value(QStringLiteral("pid")).toInteger(), launched->pid());
    EXPECT_EQ(started.first().event.value(QStringLiteral("containment")).toString(),
              QStringLiteral("none"));
    EXPECT_EQ(session->agentPid(), launched->pid());
    // Nobody has answered the agent's first request yet, so the session is launched but still
    // starting.
    EXPECT_TRUE(session->starting());
    EXPECT_EQ(launched->next().value(QStringLiteral("type")).toString(),
              QStringLiteral("get_commands"));
}

TEST_F(AgentLaunchTest, AgentInheritsNoDescriptorOfTheHost)
{
    const QString home = host.root.path() + QStringLiteral("/locked-home");
    HomeLock::acquire(home);
    const QString lock = home + QStringLiteral("/host.lock");
    // Taken after the lock. If the lock's descriptor were inheritable it would be in this set and
    // pass the number check below, which is why the loop also compares each target with the lock's
    // path.
    const QSet<int> outside = inheritable();

    session->startEngine();
    FakeAgent* launched = agent(0);
    ASSERT_NE(launched, nullptr);

    for (const QJsonValue& entry : launched->started.value(QStringLiteral("fds")).toArray()) {
        const int fd = entry.toObject().value(QStringLiteral("fd")).toInt();
        const QString target = entry.toObject().value(QStringLiteral("target")).toString();
        EXPECT_NE(target, lock);
        // Besides its standard streams the agent may only hold what this test process itself
        // inherited from whoever started it (and its own listing of the folder).
        if (fd > 2 && !target.startsWith(QLatin1String("/proc/"))) {
            EXPECT_TRUE(outside.contains(fd)) << fd << " " << target.toStdString();
        }
    }
}

// The launched generation is one more than the larger of `meta` and `newestEvent`: 5 and 7 give 8,
// 9 and 7 give 10, and a new session starts at 1. Reusing a number would mix a new agent's events
// with those of an earlier one.
struct GenerationRow
{
    const char* name;
    qint64 meta;
    std::optional<qint64> newestEvent;
    qint64 launched;
};

void PrintTo(const GenerationRow& row, std::ostream* out)
{
    *out << row.name;
}

class AgentGenerationTest : public FakeAgentFixture,
                            public ::testing::WithParamInterface<GenerationRow>
{};

TEST_P(AgentGenerationTest, LaunchRaisesTheGenerationPastRecordAndJournal)
{
    const GenerationRow& row = GetParam();
    session->meta().generation = row.meta;
    // The gate holds the launch while the newer event is noted, so the number must be chosen after
    // the gate and not when the prompt is admitted.
    host.runtimeGate = std::make_shared<Wakeup>();
    admit(QStringLiteral("c-1"));
    if (row.newestEvent)
        session->note(QJsonObject{{QStringLiteral("type"), QStringLiteral("agent_settled")}},
                      *row.newestEvent);
    host.runtimeGate->fire();
    ASSERT_NE(agent(0), nullptr);
    EXPECT_EQ(session->meta().generation, row.launched);
    EXPECT_EQ(stored().generation, row.launched);
    // `value(0)` gives a default entry if the event is missing, so the test fails on the number
    // instead of reading past the end.
    EXPECT_EQ(events(QStringLiteral("engine_started")).value(0).generation, row.launched);
}

INSTANTIATE_TEST_SUITE_P(Rows, AgentGenerationTest,
                         ::testing::Values(GenerationRow{"fresh", 0, std::nullopt, 1},
                                           GenerationRow{"journalAhead", 5, 7, 8},
                                           GenerationRow{"recordAhead", 9, 7, 10}));

TEST_F(AgentLaunchTest, UnwritableRecordStillLaunchesWithTheRaisedGeneration)
{
    host.runtimeGate = std::make_shared<Wakeup>();
    admit(QStringLiteral("c-1"));
    // The record is blocked only once the prompt is admitted, so that it is the launch that meets
    // the failure. The raised number then holds in memory, and the agent starts regardless.
    blockRecord();
    host.runtimeGate->fire();
    ASSERT_NE(agent(0), nullptr);
    EXPECT_EQ(session->meta().generation, 1);
}

// `arrange` changes the fake host before the prompt is admitted, so the fault is already there
// when the launch begins.
struct FailureRow
{
    const char* name;
    std::function<void(FakeSessionHost&)> arrange;
    // The exact failure text, or, when it ends in ": ", its start.
    QString message;
};

void PrintTo(const FailureRow& row, std::ostream* out)
{
    *out << row.name;
}

class AgentStartFailureTest : public FakeAgentFixture,
                              public ::testing::WithParamInterface<FailureRow>
{};

TEST_P(AgentStartFailureTest, FailureFailsTheQueueWithItsMessage)
{
    const FailureRow& row = GetParam();
    row.arrange(host);
    const int published = host.published;
    admit(QStringLiteral("c-1"));
    ASSERT_TRUE(waitUntil([this] { return !session->starting(); }));

    const QString error = session->lastError().value_or(QString());
    if (row.message.endsWith(QLatin1String(": "))) {
        EXPECT_TRUE(error.startsWith(row.message)) << error.toStdString();
        // The start alone isn't enough: the system's reason has to follow it.
        EXPECT_GT(error.size(), row.message.size());
    } else {
        EXPECT_EQ(error, row.message);
    }
    const QList<AgentSession::Entry> failed = events(QStringLiteral("prompt_failed"));
    ASSERT_EQ(failed.size(), 1);
    // The event has the same `voda` for every cause; the `install_failed` of the first row, for
    // instance, isn't passed on. Only the message tells the causes apart.
    EXPECT_EQ(failed.first().event.value(QStringLiteral("voda")).toString(),
              QStringLiteral("engine_failed"));
    EXPECT_EQ(failed.first().event.value(QStringLiteral("message")).toString(), error);
    EXPECT_TRUE(session->prompts().isEmpty());
    // Publishing once for the admitted prompt wouldn't do: at least two are needed, so that the
    // failure becomes visible as well.
    EXPECT_GT(host.published, published + 1);
    EXPECT_TRUE(host.enteredKeys.isEmpty());
    EXPECT_FALSE(session->agentPid());
    EXPECT_EQ(launches(), 0u);
}

// The two rows about the program keep only the start of the message, since the rest is the
// system's wording. `programNotExecutable` puts the entry script in the place of the program that
// should run it.
INSTANTIATE_TEST_SUITE_P(
    Rows, AgentStartFailureTest,
    ::testing::Values(
        FailureRow{"runtime",
                   [](FakeSessionHost& host) {
                       host.runtimeFailure =
                           HostError(QStringLiteral("install_failed"),
                                     QStringLiteral("Node could not be installed."));
                   },
                   QStringLiteral("Node could not be installed.")},
        FailureRow{"extension",
                   [](FakeSessionHost& host) {
                       host.extensionFailure =
                           VudiError(QStringLiteral("The extension could not be fetched."), 502);
                   },
                   QStringLiteral("The extension could not be fetched.")},
        FailureRow{"folderSync",
                   [](FakeSessionHost& host) {
                       host.syncFailure = HostError(QStringLiteral("sync_failed"),
                                                    QStringLiteral("Vudi could not be reached."));
                   },
                   QStringLiteral("Vudi could not be reached.")},
        FailureRow{"missingProgram",
                   [](FakeSessionHost& host) {
                       host.piRuntime->node = host.root.path() + QStringLiteral("/no/node");
                   },
                   QStringLiteral("Pi could not start: ")},
        FailureRow{"programNotExecutable",
                   [](FakeSessionHost& host) { host.piRuntime->node = host.piRuntime->entry(); },
                   QStringLiteral("Pi could not start: ")},
        FailureRow{
            "noGateway", [](FakeSessionHost& host) { host.port.reset(); },
            QStringLiteral("Pi could not start: this computer's loopback gateway is not open.")}));

TEST_F(AgentLaunchTest, FolderRefusedDuringTheStartFailsTheQueueAndPublishes)
{
    host.runtimeGate = std::make_shared<Wakeup>();
    admit(QStringLiteral("c-1"));
    // The refusal appears only after the prompt was accepted, so the folder has to be checked
    // again when the launch goes on. Unlike other start failures, this one keeps its own `voda` in
    // the event and sets no `lastError`.
    host.refusal =
        HostError(QStringLiteral("registration_disabled"),
                  QStringLiteral("App control is off for this folder on this computer."));
    const int published = host.published;
    host.runtimeGate->fire();

    // Nothing is waited for here: the launch has to go on and end within `fire()`.
    EXPECT_FALSE(session->starting());
    EXPECT_GT(host.published, published);
    EXPECT_FALSE(session->lastError());
    const QList<AgentSession::Entry> failed = events(QStringLiteral("prompt_failed"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().event.value(QStringLiteral("voda")).toString(),
              QStringLiteral("registration_disabled"));
    EXPECT_FALSE(session->agentPid());
    EXPECT_EQ(session->meta().generation, 0);
}

TEST_F(AgentLaunchTest, StartAbandonedDuringInstallationLaunchesNothing)
{
    host.runtimeGate = std::make_shared<Wakeup>();
    admit(QStringLiteral("c-1"));
    ASSERT_TRUE(session->starting());
    session->abandonLaunch();
    EXPECT_FALSE(session->starting());
    // The abandoned launch is still waiting at the gate. When it wakes it must notice that it was
    // given up and stop without raising the generation or failing the prompt, which stays queued.
    host.runtimeGate->fire();

    EXPECT_FALSE(session->agentPid());
    EXPECT_FALSE(session->lastError());
    EXPECT_EQ(session->meta().generation, 0);
    EXPECT_TRUE(events(QStringLiteral("prompt_failed")).isEmpty());
    EXPECT_EQ(session->prompts().size(), 1);
}

TEST_F(AgentLaunchTest, StartDoesNothingWhileStartingRunningOrCleaningUp)
{
    host.runtimeGate = std::make_shared<Wakeup>();
    // Sweeps are now collected in `sweeps` and finish only when the test calls `done`, which keeps
    // the session in its cleaning state for as long as needed.
    session->scriptSweeps = true;
    admit(QStringLiteral("c-1"));
    // `runtimeCalls` counts the launches that got as far as the runtime. It must stay at 1 through
    // the repeated calls here, again while the agent runs, and again during the cleanup.
    session->startEngine();
    session->startEngine();
    EXPECT_EQ(host.runtimeCalls, 1);

    host.runtimeGate->fire();
    FakeAgent* first = agent(0);
    ASSERT_NE(first, nullptr);
    session->startEngine();
    EXPECT_EQ(host.runtimeCalls, 1);

    first->exit(0);
    ASSERT_TRUE(waitUntil([this] { return session->cleaning(); }));
    session->startEngine();
    EXPECT_EQ(host.runtimeCalls, 1);

    // Once the exit is swept the queued prompt starts the next agent, after the wait that
    // follows an agent that never became ready.
    ASSERT_EQ(session->sweeps.size(), 1);
    session->sweeps.takeFirst().done(true, 0);
    // The end of the sweep alone starts nothing. The next launch comes only when the clock has
    // moved by the delay for one failed start, and it needs no further `startEngine()`.
    EXPECT_EQ(host.runtimeCalls, 1);
    host.manualClock.advance(AgentSession::restartDelay(1));
    EXPECT_EQ(host.runtimeCalls, 2);
    FakeAgent* second = agent(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(session->meta().generation, 2);
}

} // namespace
