/*
 * Brings a freshly started agent to the ready state through three requests, each sent from the
 * answer callback of the one before: list the commands, present the internal key, ask for the
 * state. A wrong answer to either of the first two records m_lastError, sets m_handshakeFailed and
 * ends the agent. Every callback first compares its captured engine number with m_engine, so an
 * answer belonging to an earlier launch changes nothing.
 */
#include "host/session/AgentSession.h"

#include "host/session/SessionHost.h"

#include <QJsonArray>

namespace {

// How many of the agent's commands carry the host extension's name; none unless the answer
// lists commands as JSON objects.
int authCommands(const QJsonObject& answer)
{
    const QJsonValue commands =
        answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("commands"));
    if (!commands.isArray())
        return 0;
    int count = 0;
    for (const QJsonValue& command : commands.toArray()) {
        // One entry of another shape voids the whole count, and the handshake then fails.
        if (!command.isObject())
            return 0;
        if (command.toObject().value(QStringLiteral("name")) ==
            QJsonValue(QStringLiteral("velquarin-auth")))
            ++count;
    }
    return count;
}

// Both parts must hold: a prompt that succeeded without being "handled" did not reach the
// extension's command. A timed-out call arrives with success false and is refused here too.
bool keyAccepted(const QJsonObject& answer)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    return answer.value(QStringLiteral("success")) == QJsonValue(true) && data.isObject() &&
           data.toObject().value(QStringLiteral("disposition")) ==
               QJsonValue(QStringLiteral("handled"));
}

} // namespace

void AgentSession::handshake(qint64 engine)
{
    const QJsonObject listing{{QStringLiteral("type"), QStringLiteral("get_commands")}};
    call(listing, requestTimeout, [this, engine](const QJsonObject& answer) {
        if (engine != m_engine)
            return;
        // Exactly one is required: 0 also covers a late answer, which has no data, and 2 would
        // leave unclear which command receives the key.
        if (authCommands(answer) != 1) {
            m_lastError = QStringLiteral("The Velquarin Pi extension did not load.");
            m_handshakeFailed = true;
            end();
            return;
        }
        const QJsonObject auth{
            {QStringLiteral("type"), QStringLiteral("prompt")},
            {QStringLiteral("message"), QStringLiteral("/velquarin-auth ") + m_keys.internal},
        };
        call(auth, authTimeout, [this, engine](const QJsonObject& answer) {
            if (engine != m_engine)
                return;
            if (!keyAccepted(answer)) {
                const QJsonValue error = answer.value(QStringLiteral("error"));
                m_lastError = QStringLiteral("The Velquarin Pi extension refused its key: ") +
                              (error.isString() ? error.toString() : QStringLiteral("no answer"));
                m_handshakeFailed = true;
                end();
                return;
            }
            const QJsonObject state{{QStringLiteral("type"), QStringLiteral("get_state")}};
            call(state, requestTimeout, [this, engine](const QJsonObject& answer) {
                if (engine != m_engine || !m_process)
                    return;
                const QJsonValue id = answer.value(QStringLiteral("data"))
                                          .toObject()
                                          .value(QStringLiteral("sessionId"));
                // This step has no failure path: an answer without a string id, even a timeout,
                // still leads to becomeReady.
                note(QJsonObject{
                    {QStringLiteral("type"), QStringLiteral("engine_ready")},
                    {QStringLiteral("nativeSessionId"),
                     id.isString() ? id.toString() : QStringLiteral("")},
                    {QStringLiteral("harnessVersion"), QStringLiteral("1.0.0")},
                });
                becomeReady();
            });
        });
    });
}

// Clearing m_failedStarts makes the next restart immediate again.
void AgentSession::becomeReady()
{
    m_ready = true;
    m_starting = false;
    m_failedStarts = 0;
    m_host.publish();
    deliver();
}
