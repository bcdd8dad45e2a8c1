#include "host/session/AgentSession.h"

#include "client/async/Cancelled.h"
#include "client/async/Clock.h"
#include "host/session/PiInput.h"
#include "host/session/SessionHost.h"

#include <QJsonDocument>

namespace {

QJsonObject failedAnswer(const QString& id, const QString& error)
{
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("response")},
        {QStringLiteral("id"), id},
        {QStringLiteral("success"), false},
        {QStringLiteral("error"), error},
    };
}

QJsonObject lateAnswer(const QString& id)
{
    return failedAnswer(id, QStringLiteral("Pi did not answer in time."));
}

QJsonObject withdrawnAnswer(const QString& id)
{
    return failedAnswer(id, QStringLiteral("Not given to Pi: this folder's access ended."));
}

} // namespace

void AgentSession::write(QJsonObject command)
{
    if (!m_input)
        return;
    const QByteArray line = QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n';
    std::function<void()> dropped;
    const QJsonValue id = command.value(QStringLiteral("id"));
    if (id.isString())
        dropped = [this, life = m_life, id = id.toString()] {
            if (life.isCancelled())
                return;
            if (const Answer answer = m_waiting.take(id))
                answer(withdrawnAnswer(id));
        };
    m_input->write(line, std::move(dropped));
}

void AgentSession::call(QJsonObject request, std::chrono::milliseconds timeout, Answer answer)
{
    const QString id = QStringLiteral("r") + QString::number(++m_rpcNext);
    m_waiting.insert(id, std::move(answer));
    request.insert(QStringLiteral("id"), id);
    write(request);
    expire(id, timeout);
}

QCoro::Task<void> AgentSession::expire(QString id, std::chrono::milliseconds timeout)
{
    const Cancellation life = m_life;
    try {
        co_await m_host.clock().sleep(timeout, life);
    } catch (const Cancelled&) {
        // The session is gone.
        co_return;
    }
    if (const Answer answer = m_waiting.take(id))
        answer(lateAnswer(id));
}

void AgentSession::read(const QByteArray& data)
{
    m_buffer.append(data);
    const qsizetype end = m_buffer.lastIndexOf('\n');
    if (end < 0)
        return;
    const QByteArray complete = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    const qint64 engine = m_engine;
    for (const QByteArray& line : complete.split('\n')) {
        // A handler may have ended this agent's turn at the session; its later lines are stale.
        if (engine != m_engine)
            return;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject())
            continue;
        const QJsonObject object = document.object();
        const QJsonValue type = object.value(QStringLiteral("type"));
        if (!type.isString())
            continue;
        const QJsonValue id = object.value(QStringLiteral("id"));
        if (type.toString() == QStringLiteral("response") && id.isString()) {
            if (const Answer answer = m_waiting.take(id.toString()))
                answer(object);
            continue;
        }
        event(type.toString(), object);
    }
}
