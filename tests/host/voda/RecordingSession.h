/*
 * Stands in for a session in host tests. Queries return public fields that the test sets or parts
 * of the stored meta, while requests from the host are appended to lists that the test reads
 * afterwards. Nothing here is locked, so when a host drives it from another thread, the test must
 * touch fields and lists on that thread or while it is known not to use them.
 */
#pragma once

#include "host/session/Session.h"
#include "host/session/SessionMeta.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <functional>

// A session without an agent that records what the host asks of it; its flags are set by the
// test.
class RecordingSession final : public Session
{
public:
    explicit RecordingSession(SessionMeta meta) : m_meta(std::move(meta)) {}

    struct Stop
    {
        QJsonObject frame;
        QString by;
    };

    QString chatId() const override { return m_meta.chatId; }
    qint64 generation() const override { return m_meta.generation; }
    const SessionMeta& meta() const override { return m_meta; }
    // Hands out the stored record itself: a change made through it shows at once in chatId(),
    // generation() and hello().
    SessionMeta& meta() override { return m_meta; }
    QString dir() const override { return folder; }
    // Empty until the first setController; later calls replace the frame.
    std::optional<QJsonObject> controller() const override { return m_controller; }
    void setController(QJsonObject frame) override { m_controller = std::move(frame); }
    bool running() const override { return isRunning; }
    bool ready() const override { return isReady; }
    int questionCount() const override { return questions; }
    bool delivering() const override { return inFlight; }
    int queued() const override { return prompts; }
    bool starting() const override { return isStarting; }
    std::optional<QString> lastError() const override { return error; }
    QJsonObject hello() const override
    {
        return {{QStringLiteral("chatId"), m_meta.chatId},
                {QStringLiteral("generation"), m_meta.generation}};
    }

    void command(QJsonObject frame, QJsonObject payload) override
    {
        // Keeps the frame paired with its payload, so a test can match the two by position.
        commands.append({frame, payload});
    }
    void stop(QJsonObject frame, QString by) override { stops.append({frame, by}); }
    void answer(QJsonObject frame) override { answers.append(frame); }
    void resume(Cursor cursor, SessionMeta::Replica replica) override
    {
        resumes.append({cursor, replica});
    }
    void replicated(QJsonObject ack) override { acks.append(ack); }
    void failQueued(QString code, QString message) override
    {
        // Joins code and message with spaces: code "busy" and message "Wait." are recorded as
        // "failQueued busy Wait.".
        calls.append(QStringLiteral("failQueued ") + code + QLatin1Char(' ') + message);
    }
    void detach() override { calls.append(QStringLiteral("detach")); }
    void withdraw() override { calls.append(QStringLiteral("withdraw")); }
    void abandonLaunch() override { calls.append(QStringLiteral("abandonLaunch")); }
    // Only recorded, like the calls above: isRunning and the other flags stay as the test set
    // them.
    void end() override { calls.append(QStringLiteral("end")); }
    void shutdown(std::function<void(bool)> done) override
    {
        calls.append(QStringLiteral("shutdown"));
        // With report set, done runs before shutdown returns, so the caller must be ready for its
        // completion to be called from inside its own call.
        if (report)
            done(*report);
        else
            pendingShutdown = std::move(done);
    }

    // Returned by dir() as it stands; it is not derived from the meta.
    QString folder;
    bool isRunning = false;
    bool isReady = false;
    int questions = 0;
    bool inFlight = false;
    int prompts = 0;
    bool isStarting = false;
    std::optional<QString> error;
    // What shutdown reports at once; absent: it keeps the completion and stays silent.
    std::optional<bool> report = true;
    // Filled only when report is empty, which the test must arrange since it starts as true. The
    // test then calls this to finish the shutdown; a second silent shutdown replaces the first
    // completion.
    std::function<void(bool)> pendingShutdown;

    QList<std::pair<QJsonObject, QJsonObject>> commands;
    QList<Stop> stops;
    QList<QJsonObject> answers;
    QList<std::pair<Cursor, SessionMeta::Replica>> resumes;
    QList<QJsonObject> acks;
    // Keeps the order among the calls noted here. Commands, stops, answers, resumes and acks go to
    // their own lists, so their order relative to these is not recorded.
    QStringList calls;

private:
    SessionMeta m_meta;
    std::optional<QJsonObject> m_controller;
};
