#pragma once

#include "host/runtime/PiRuntime.h"
#include "tests/host/session/SessionFixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUuid>
#include <deque>
#include <memory>

// The real session, with the parts the tests drive opened up. Sweeps go to the real process
// table unless the test scripts them; then they wait for the test's answer.
class AgentProbe : public AgentSession
{
public:
    using AgentSession::agentPid;
    using AgentSession::AgentSession;
    using AgentSession::Answer;
    using AgentSession::call;
    using AgentSession::recheck;
    using AgentSession::startEngine;
    using AgentSession::write;

    struct SweepCall
    {
        LaunchMark launch;
        std::optional<qint64> keep;
        SweepDone done;
    };

    bool scriptSweeps = false;
    QList<SweepCall> sweeps;

protected:
    void sweep(LaunchMark launch, std::optional<qint64> keep, SweepDone done) override
    {
        if (!scriptSweeps) {
            AgentSession::sweep(std::move(launch), keep, std::move(done));
            return;
        }
        sweeps.append({std::move(launch), keep, std::move(done)});
    }
};

// One launched fake agent as the test sees it: what it reported at its start, the lines the
// session wrote to it, and its orders.
class FakeAgent
{
public:
    explicit FakeAgent(QLocalSocket* socket) : m_socket(socket)
    {
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this] { take(); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this] { gone = true; });
    }
    ~FakeAgent() { QObject::disconnect(m_socket, nullptr, nullptr, nullptr); }
    FakeAgent(const FakeAgent&) = delete;
    FakeAgent& operator=(const FakeAgent&) = delete;

    // Its pid, argv, cwd, env and fds, as it started.
    QJsonObject started;
    // The lines read on its standard input, the ones not yet taken by the test first.
    std::deque<QByteArray> lines;
    bool endOfInput = false;
    // Its end was seen by the test.
    bool gone = false;

    qint64 pid() const { return started.value(QStringLiteral("pid")).toInteger(); }
    QString env(const QString& name) const
    {
        return started.value(QStringLiteral("env")).toObject().value(name).toString();
    }

    // The next line the session wrote, as JSON; an empty object when none came in time.
    QJsonObject next()
    {
        if (!waitUntil([this] { return !lines.empty(); }))
            return {};
        const QByteArray line = lines.front();
        lines.pop_front();
        return QJsonDocument::fromJson(line).object();
    }

    // Prints the bytes on its standard output as they are.
    void print(const QByteArray& bytes)
    {
        order({{QStringLiteral("out"), QString::fromUtf8(bytes)}});
    }
    // Prints one line of JSON.
    void say(const QJsonObject& line)
    {
        print(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
    void answer(const QJsonObject& request, bool success, const QJsonObject& data = {})
    {
        say(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("response")},
            {QStringLiteral("id"), request.value(QStringLiteral("id"))},
            {QStringLiteral("success"), success},
            {QStringLiteral("data"), data},
        });
    }
    void complain(const QByteArray& text)
    {
        order({{QStringLiteral("err"), QString::fromUtf8(text)}});
    }
    // Carries out the order and waits until the agent says it did.
    void order(const QJsonObject& order)
    {
        const int before = m_acks;
        m_socket->write(QJsonDocument(order).toJson(QJsonDocument::Compact) + '\n');
        m_socket->flush();
        waitUntil([this, before] { return m_acks > before || gone; });
    }
    // Exits with the code; the order is not acknowledged.
    void exit(int code)
    {
        m_socket->write(QJsonDocument(QJsonObject{{QStringLiteral("exit"), code}})
                            .toJson(QJsonDocument::Compact) +
                        '\n');
        m_socket->flush();
    }

private:
    void take()
    {
        m_buffer.append(m_socket->readAll());
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QJsonObject message = QJsonDocument::fromJson(m_buffer.left(end)).object();
            m_buffer.remove(0, end + 1);
            if (message.contains(QStringLiteral("pid")))
                started = message;
            else if (message.contains(QStringLiteral("stdin")))
                lines.push_back(message.value(QStringLiteral("stdin")).toString().toUtf8());
            else if (message.contains(QStringLiteral("eof")))
                endOfInput = true;
            else if (message.contains(QStringLiteral("ack")))
                ++m_acks;
        }
    }

    QLocalSocket* m_socket;
    QByteArray m_buffer;
    int m_acks = 0;
};

// A session whose agent is the scripted fake agent: the runtime's "node" is the fake, which
// reports to this fixture's local server.
class FakeAgentFixture : public SessionFixture
{
protected:
    void SetUp() override
    {
        const QString name =
            QStringLiteral("fake-agent-") + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(m_server.listen(name));
        qputenv("FAKE_AGENT_SOCKET", m_server.fullServerName().toUtf8());
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (QLocalSocket* socket = m_server.nextPendingConnection())
                m_agents.push_back(std::make_unique<FakeAgent>(socket));
        });
        const QString pi = m_runtime.path() + QStringLiteral("/pi");
        ASSERT_TRUE(QDir().mkpath(pi + QStringLiteral("/dist/bundle")));
        QFile entry(pi + QStringLiteral("/dist/bundle/rpc-entry.js"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        host.piRuntime = PiRuntime{BuildPaths::fakeAgent(), pi};
        session = std::make_unique<AgentProbe>(host, record(), true);
    }

    void TearDown() override
    {
        // The session kills what is left of its agents; their sockets go with the server.
        session.reset();
        m_agents.clear();
    }

    // The agent of the n-th launch (from 0) once it has reported; nullptr when none came.
    FakeAgent* agent(size_t n)
    {
        if (!waitUntil(
                [this, n] { return m_agents.size() > n && !m_agents[n]->started.isEmpty(); }))
            return nullptr;
        return m_agents[n].get();
    }
    size_t launches() const { return m_agents.size(); }

    // Admits a prompt for Vudi at the session's generation.
    void admit(const QString& id, const QString& message = QStringLiteral("Hello"))
    {
        session->command(
            QJsonObject{
                {QStringLiteral("type"), QStringLiteral("command")},
                {QStringLiteral("chatId"), QString::fromLatin1(chat)},
                {QStringLiteral("commandId"), id},
                {QStringLiteral("kind"), QStringLiteral("prompt")},
                {QStringLiteral("generation"), session->meta().generation},
            },
            QJsonObject{{QStringLiteral("message"), message}});
    }

    // Answers the handshake of `agent` as a sound agent does.
    void handshake(FakeAgent& agent, const QString& nativeId = QStringLiteral("native-1"))
    {
        agent.answer(agent.next(), true, commands({QStringLiteral("velquarin-auth")}));
        agent.answer(agent.next(), true,
                     QJsonObject{{QStringLiteral("disposition"), QStringLiteral("handled")}});
        agent.answer(agent.next(), true, QJsonObject{{QStringLiteral("sessionId"), nativeId}});
        EXPECT_TRUE(waitUntil([this] { return session->ready(); }));
    }

    // Starts an agent with nothing queued and makes it ready.
    FakeAgent& readyAgent()
    {
        const size_t n = launches();
        session->startEngine();
        FakeAgent* launched = agent(n);
        EXPECT_NE(launched, nullptr);
        handshake(*launched);
        return *launched;
    }

    static QJsonObject commands(const QStringList& names)
    {
        QJsonArray list;
        for (const QString& name : names)
            list.append(QJsonObject{{QStringLiteral("name"), name}});
        return QJsonObject{{QStringLiteral("commands"), list}};
    }

    // The session's recorded events of one type, oldest first.
    QList<AgentSession::Entry> events(const QString& type) const
    {
        QList<AgentSession::Entry> found;
        for (const AgentSession::Entry& entry : session->journal())
            if (entry.event.value(QStringLiteral("type")).toString() == type)
                found.append(entry);
        return found;
    }
    // The types of the recorded events, oldest first.
    QStringList eventTypes() const
    {
        QStringList types;
        for (const AgentSession::Entry& entry : session->journal())
            types.append(entry.event.value(QStringLiteral("type")).toString());
        return types;
    }

    // Waits for the exit of the current agent to be cleaned up after.
    bool exitDone(qsizetype exits = 1)
    {
        return waitUntil(
            [this, exits] { return events(QStringLiteral("engine_exited")).size() >= exits; });
    }

    std::unique_ptr<AgentProbe> session;

private:
    QLocalServer m_server;
    QTemporaryDir m_runtime;
    std::vector<std::unique_ptr<FakeAgent>> m_agents;
};
