#pragma once

#include "host/files/Folders.h"
#include "host/session/AgentSession.h"
#include "tests/host/session/FakeSessionHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

// A session whose agent is a script of the test: it becomes ready when told, keeps every
// request, and answers them when the test says so.
class ScriptedSession : public AgentSession
{
public:
    using AgentSession::AgentSession;

    struct Call
    {
        QJsonObject request;
        std::chrono::milliseconds timeout;
        Answer answer;
    };

    // A sweep the session asked for; the test reports its result through `done`.
    struct Sweep
    {
        LaunchMark launch;
        std::optional<qint64> keep;
        SweepDone done;
    };

    void makeReady() { becomeReady(); }
    // Answers the oldest open request.
    void answerNext(const QJsonObject& answer) { calls.takeFirst().answer(answer); }
    // Reports the oldest pending sweep.
    void sweepNext(bool clean, int killed) { sweeps.takeFirst().done(clean, killed); }

    int starts = 0;
    QList<Call> calls;
    // Commands written to the agent without awaiting an answer, in order.
    QList<QJsonObject> writes;
    QList<Sweep> sweeps;
    // The agent's process id; absent while no agent process exists.
    std::optional<qint64> pid;

protected:
    void startEngine() override { ++starts; }
    void call(QJsonObject request, std::chrono::milliseconds timeout, Answer answer) override
    {
        calls.append({std::move(request), timeout, std::move(answer)});
    }
    void write(QJsonObject command) override { writes.append(std::move(command)); }
    void sweep(LaunchMark launch, std::optional<qint64> keep, SweepDone done) override
    {
        sweeps.append({std::move(launch), keep, std::move(done)});
    }
    std::optional<qint64> agentPid() const override { return pid; }
};

// The session's recorded events of one type, oldest first.
inline QList<QJsonObject> eventsOf(const AgentSession& session, const QString& type)
{
    QList<QJsonObject> events;
    for (const AgentSession::Entry& entry : session.journal())
        if (entry.event.value(QStringLiteral("type")).toString() == type)
            events.append(entry.event);
    return events;
}

class SessionFixture : public ::testing::Test
{
protected:
    static constexpr const char* chat = "chat-1";

    // A record of a session working in the real folder `workspace`, generation 0.
    SessionMeta record() const
    {
        SessionMeta meta;
        meta.format = SessionMeta::currentFormat;
        meta.chatId = QString::fromLatin1(chat);
        meta.workspaceId = QStringLiteral("ws-1");
        meta.cwd = workspacePath();
        meta.cwdId = Folders::identity(meta.cwd);
        meta.mode = QStringLiteral("direct");
        meta.server = QStringLiteral("https://vudi.test");
        meta.deviceId = QStringLiteral("device-1");
        meta.startedAt = 787'000'000.25;
        return meta;
    }

    QString workspacePath() const { return QFileInfo(m_workspace.path()).canonicalFilePath(); }

    std::unique_ptr<ScriptedSession> open(SessionMeta meta, bool fresh = true)
    {
        return std::make_unique<ScriptedSession>(host, std::move(meta), fresh);
    }

    QString sessionDir() const
    {
        return host.homePath + QStringLiteral("/sessions/") + QString::fromLatin1(chat);
    }

    // The record as it is on disk now.
    SessionMeta stored() const
    {
        QFile file(sessionDir() + QStringLiteral("/meta.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const auto meta = SessionMeta::decode(file.readAll());
        EXPECT_TRUE(meta.has_value());
        return meta.value_or(SessionMeta());
    }

    void writeJournal(const QByteArray& bytes) const
    {
        QFile file(sessionDir() + QStringLiteral("/session.jsonl"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Makes "meta.json" unwritable by putting a folder in its place.
    void blockRecord() const
    {
        const QString path = sessionDir() + QStringLiteral("/meta.json");
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/in-the-way")));
    }

    // The events of one type among the "session.event" frames sent.
    QList<QJsonObject> relayed(const QString& type) const
    {
        QList<QJsonObject> result;
        for (const QJsonObject& frame : host.sent(QStringLiteral("session.event"))) {
            const QJsonObject event = frame.value(QStringLiteral("event")).toObject();
            if (event.value(QStringLiteral("type")).toString() == type)
                result.append(event);
        }
        return result;
    }

    FakeSessionHost host;

private:
    QTemporaryDir m_workspace;
};
