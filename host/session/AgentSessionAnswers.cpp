/*
 * Passes the answer to an agent's question on to the agent and tells the sender how it went.
 * answer() checks in turn whether Tavro may answer, whether the question is already resolved,
 * whether it is still open in this generation, and whether the response is usable. An accepted
 * answer is written to the agent, taken out of m_questions and recorded through note() and
 * resolve() before the ack goes out.
 */
#include "host/session/AgentSession.h"

#include "client/api/JsonInteger.h"
#include "host/session/SessionHost.h"

namespace {

// The longest text answer the agent gets, in UTF-8 bytes.
constexpr qsizetype valueLimit = 65'536;

// A missing key and a value that is not a string both give an empty string.
QString text(const QJsonObject& frame, const QString& key)
{
    const QJsonValue value = frame.value(key);
    return value.isString() ? value.toString() : QString();
}

// What the agent is told of a response: a cancel, a confirmation or a text, in that order of
// precedence; nothing when the response holds none of them usably.
std::optional<QJsonObject> reply(const QString& questionId, const QJsonObject& response)
{
    QJsonObject reply{
        {QStringLiteral("type"), QStringLiteral("extension_ui_response")},
        {QStringLiteral("id"), questionId},
    };
    const QJsonValue cancelled = response.value(QStringLiteral("cancelled"));
    const QJsonValue confirmed = response.value(QStringLiteral("confirmed"));
    // The limit counts UTF-8 bytes, not UTF-16 units: 30,000 euro signs have a length of 30,000
    // but take 90,000 bytes, so they are turned down.
    const QJsonValue value = response.value(QStringLiteral("value"));
    // Nothing but a literal true cancels: with cancelled false and confirmed true, the agent is
    // told of the confirmation.
    if (cancelled == QJsonValue(true))
        reply.insert(QStringLiteral("cancelled"), true);
    else if (confirmed.isBool())
        reply.insert(QStringLiteral("confirmed"), confirmed);
    else if (value.isString() && value.toString().toUtf8().size() <= valueLimit)
        reply.insert(QStringLiteral("value"), value);
    else
        return std::nullopt;
    return reply;
}

} // namespace

void AgentSession::answer(QJsonObject frame)
{
    const QString questionId = text(frame, QStringLiteral("questionId"));
    const QString key = text(frame, QStringLiteral("requestKey"));
    const QJsonObject response = frame.value(QStringLiteral("response")).toObject();
    QString by = QStringLiteral("vudi");
    if (frame.value(QStringLiteral("tavro")) == QJsonValue(true)) {
        if (!m_meta.tavro) {
            m_host.refuse(key, QStringLiteral("forbidden"),
                          QStringLiteral("Tavro never answers this session's questions; they "
                                         "come to you."));
            return;
        }
        // The session's own setting is not enough: the host must also allow Tavro in this
        // workspace.
        if (const auto refused = m_host.allowed(m_meta.workspaceId, true)) {
            m_host.refuse(key, refused->code(), refused->message());
            return;
        }
        by = QStringLiteral("tavro");
    }
    QJsonObject ack{
        {QStringLiteral("type"), QStringLiteral("answer.ack")},
        {QStringLiteral("chatId"), m_meta.chatId},
        {QStringLiteral("questionId"), questionId},
        {QStringLiteral("requestKey"), key},
    };
    // Comes before the check for an open question: a resolved one has left m_questions, so a
    // repeat would be told "invalid" instead of the earlier result.
    if (const auto earlier = m_resolved.constFind(questionId); earlier != m_resolved.cend()) {
        if (earlier->outcome == QStringLiteral("expired")) {
            ack.insert(QStringLiteral("status"), QStringLiteral("invalid"));
        } else {
            // The same key marks a repeat of the request that won: if "k1" resolved the question,
            // "k1" gets accepted again and "k2" gets already_resolved.
            ack.insert(QStringLiteral("status"), earlier->key == key
                                                     ? QStringLiteral("accepted")
                                                     : QStringLiteral("already_resolved"));
            ack.insert(QStringLiteral("resolvedBy"), earlier->by);
            if (earlier->response)
                ack.insert(QStringLiteral("response"), *earlier->response);
        }
        m_host.send(ack);
        return;
    }
    const auto question = m_questions.constFind(questionId);
    // An answer must name the generation that asked: a question from generation 3 turns down a
    // frame that says 4.
    if (question == m_questions.cend() || !m_ready ||
        jsonInteger(frame.value(QStringLiteral("generation"))) != question->generation) {
        ack.insert(QStringLiteral("status"), QStringLiteral("invalid"));
        m_host.send(ack);
        return;
    }
    const std::optional<QJsonObject> sent = reply(questionId, response);
    if (!sent) {
        m_host.refuse(key, QStringLiteral("bad_answer"),
                      QStringLiteral("The answer is malformed."));
        return;
    }
    write(*sent);
    // Taken from what was sent, since the response itself may hold a cancelled that is false.
    const QString outcome = sent->contains(QStringLiteral("cancelled"))
                                ? QStringLiteral("cancelled")
                                : QStringLiteral("answered");
    m_questions.remove(questionId);
    QJsonObject resolved{
        {QStringLiteral("type"), QStringLiteral("question_resolved")},
        {QStringLiteral("id"), questionId},
        {QStringLiteral("outcome"), outcome},
        {QStringLiteral("by"), by},
    };
    if (!key.isEmpty())
        resolved.insert(QStringLiteral("requestKey"), key);
    resolved.insert(QStringLiteral("response"), response);
    note(resolved);
    // The repeat check above reads these four values when the same question is answered again.
    resolve(questionId, {key, outcome, by, response});
    ack.insert(QStringLiteral("status"), QStringLiteral("accepted"));
    ack.insert(QStringLiteral("resolvedBy"), by);
    ack.insert(QStringLiteral("response"), response);
    m_host.send(ack);
    m_host.publish();
}
