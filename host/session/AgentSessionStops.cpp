#include "host/session/AgentSession.h"

#include "client/api/JsonInteger.h"
#include "host/session/SessionHost.h"

#include <QUuid>

// This session runs no agent process yet: a stop has nothing to abort or sweep and settles at
// once, an answer finds no ready agent, and a shutdown is clean as soon as the queue failed.

namespace {

QString text(const QJsonObject& frame, const QString& key)
{
    const QJsonValue value = frame.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

void AgentSession::stop(QJsonObject frame, QString by)
{
    const QJsonValue keyValue = frame.value(QStringLiteral("requestKey"));
    const QString key =
        keyValue.isString()
            ? keyValue.toString()
            : QStringLiteral("stop:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const bool fromVudi = frame.contains(QStringLiteral("type"));
    if (fromVudi && jsonInteger(frame.value(QStringLiteral("generation"))) != m_meta.generation) {
        m_host.refuse(key, QStringLiteral("stale_generation"),
                      QStringLiteral("The session is at generation %1.").arg(m_meta.generation));
        return;
    }
    note(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("stop_requested")},
        {QStringLiteral("by"), by},
        {QStringLiteral("requestKey"), key},
    });
    failQueued(QStringLiteral("stopped"), QStringLiteral("Stopped before it reached Pi."));
    const qint64 generation = m_meta.generation;
    note(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("stop_result")},
        {QStringLiteral("by"), by},
        {QStringLiteral("requestKey"), key},
        {QStringLiteral("generation"), generation},
        {QStringLiteral("confirmed"), true},
        {QStringLiteral("cleanup"), QStringLiteral("unconfirmed")},
        {QStringLiteral("abortAcked"), false},
        {QStringLiteral("killed"), 0},
    });
    if (fromVudi)
        m_host.send(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("stop.ack")},
            {QStringLiteral("chatId"), m_meta.chatId},
            {QStringLiteral("generation"), generation},
            {QStringLiteral("requestKey"), key},
            {QStringLiteral("confirmed"), true},
            {QStringLiteral("cleanup"), QStringLiteral("unconfirmed")},
        });
    m_running = false;
    m_host.publish();
    deliver();
}

void AgentSession::answer(QJsonObject frame)
{
    const QString questionId = text(frame, QStringLiteral("questionId"));
    const QString key = text(frame, QStringLiteral("requestKey"));
    if (frame.value(QStringLiteral("tavro")) == QJsonValue(true)) {
        if (!m_meta.tavro) {
            m_host.refuse(key, QStringLiteral("forbidden"),
                          QStringLiteral("Tavro never answers this session's questions; they "
                                         "come to you."));
            return;
        }
        if (const auto refused = m_host.allowed(m_meta.workspaceId, true)) {
            m_host.refuse(key, refused->voda(), refused->message());
            return;
        }
    }
    m_host.send(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("answer.ack")},
        {QStringLiteral("chatId"), m_meta.chatId},
        {QStringLiteral("questionId"), questionId},
        {QStringLiteral("requestKey"), key},
        {QStringLiteral("status"), QStringLiteral("invalid")},
    });
}

void AgentSession::withdraw()
{}

void AgentSession::abandonLaunch()
{
    ++m_launchToken;
    m_starting = false;
}

void AgentSession::end()
{}

void AgentSession::shutdown(std::function<void(bool clean)> done)
{
    failQueued(QStringLiteral("stopped"),
               QStringLiteral("This computer stopped hosting Voda work."));
    abandonLaunch();
    done(true);
}

void AgentSession::startEngine()
{}

void AgentSession::call(QJsonObject, std::chrono::milliseconds, Answer answer)
{
    answer(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("response")},
        {QStringLiteral("success"), false},
        {QStringLiteral("error"), QStringLiteral("Pi is not running.")},
    });
}

void AgentSession::becomeReady()
{
    m_ready = true;
    deliver();
}
