/*
 * Exchanges JSON objects with the agent, one per line. call stores a callback in m_waiting under a
 * new id, writes the request and starts a timer; read cuts the output into lines, gives responses
 * to their callbacks and passes other objects to event. An answer, a timeout and a dropped write
 * all go through settleRequest, which removes the entry, so just the first of them reaches the
 * callback.
 */
#include "host/session/AgentSession.h"

#include "client/async/Cancelled.h"
#include "client/async/Clock.h"
#include "host/session/PiInput.h"
#include "host/session/SessionHost.h"

#include <QJsonDocument>

namespace {

// Shaped like an answer from the agent, so callbacks need no separate path for failures made up
// here.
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
    // Dropped without notice; a request made through call is then settled by its timeout.
    if (!m_input)
        return;
    const QByteArray line = QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n';
    std::function<void()> dropped;
    const QJsonValue id = command.value(QStringLiteral("id"));
    // Only a command with an id can have a callback waiting. The drop may be reported after the
    // session is gone, hence the captured life.
    if (id.isString())
        dropped = [this, life = m_life, id = id.toString()] {
            if (life.isCancelled())
                return;
            if (const Answer answer = settleRequest(id))
                answer(withdrawnAnswer(id));
        };
    m_input->write(line, std::move(dropped));
}

void AgentSession::call(QJsonObject request, std::chrono::milliseconds timeout, Answer answer)
{
    const QString id = QStringLiteral("r") + QString::number(++m_rpcNext);
    const Cancellation timer;
    // Registered before writing, so that even a drop reported during write finds the entry.
    m_waiting.insert(id, Waiting{std::move(answer), timer});
    request.insert(QStringLiteral("id"), id);
    write(request);
    expire(id, timeout, timer);
}

// The parameters are values because the coroutine outlives the call that started it. The session's
// end is forwarded to timer, so one sleep wakes for either reason.
QCoro::Task<void> AgentSession::expire(QString id, std::chrono::milliseconds timeout,
                                       Cancellation timer)
{
    const Cancellation life = m_life;
    const CancelHook gone = life.onCancel([timer] { timer.cancel(); });
    try {
        co_await m_host.clock().sleep(timeout, timer);
    } catch (const Cancelled&) {
        // Answered meanwhile, or the session is gone.
        co_return;
    }
    if (const Answer answer = settleRequest(id))
        answer(lateAnswer(id));
}

// Returns an empty Answer for an unknown or already settled id, which callers test before calling.
AgentSession::Answer AgentSession::settleRequest(const QString& id)
{
    const auto found = m_waiting.constFind(id);
    if (found == m_waiting.constEnd())
        return {};
    // Copied out first, since erasing the entry invalidates the iterator.
    const Waiting waiting = *found;
    m_waiting.erase(found);
    waiting.timeout.cancel();
    return waiting.answer;
}

void AgentSession::read(const QByteArray& data)
{
    m_buffer.append(data);
    // Output arrives in arbitrary pieces. With "a\nb\nc" buffered, the lines a and b are handled
    // now and c stays until its newline comes.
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
        // A response nobody waits for any more is discarded here rather than treated as an event.
        if (type.toString() == QStringLiteral("response") && id.isString()) {
            if (const Answer answer = settleRequest(id.toString()))
                answer(object);
            continue;
        }
        event(type.toString(), object);
    }
}
