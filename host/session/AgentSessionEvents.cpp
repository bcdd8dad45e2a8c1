/*
 * Takes in the events the agent sends and keeps the session's state in step with them. event()
 * drops types kept for the host, updates m_running and m_questions, notes the event, and at
 * certain points calls replicate(). slim() makes a smaller copy of an event, bounded in size.
 */
#include "host/session/AgentSession.h"

#include "host/session/SessionHost.h"

#include <QJsonDocument>

// The types of the host's own notes, such as prompt_admitted. event() drops an agent event that
// bears one, so it can't pass for something the host recorded.
const QSet<QString>& AgentSession::facts()
{
    static const QSet<QString> types{
        QStringLiteral("engine_started"),   QStringLiteral("engine_ready"),
        QStringLiteral("engine_exited"),    QStringLiteral("prompt_admitted"),
        QStringLiteral("prompt_delivered"), QStringLiteral("prompt_failed"),
        QStringLiteral("command_received"), QStringLiteral("question_resolved"),
        QStringLiteral("stop_requested"),   QStringLiteral("stop_result"),
        QStringLiteral("recovery"),         QStringLiteral("recovery_confirmed"),
        QStringLiteral("folder_held"),      QStringLiteral("folder_released"),
        QStringLiteral("settings_changed"), QStringLiteral("controller_changed"),
        QStringLiteral("boot_resumed"),
    };
    return types;
}

QJsonObject AgentSession::slim(const QJsonObject& event)
{
    const QString type = event.value(QStringLiteral("type")).toString();
    QJsonObject result = event;
    if (type == QStringLiteral("message_update")) {
        result.remove(QStringLiteral("message"));
        const QJsonValue inner = result.value(QStringLiteral("assistantMessageEvent"));
        if (inner.isObject()) {
            QJsonObject trimmed = inner.toObject();
            trimmed.remove(QStringLiteral("partial"));
            result.insert(QStringLiteral("assistantMessageEvent"), trimmed);
        }
    } else if (type == QStringLiteral("agent_end")) {
        result.remove(QStringLiteral("messages"));
    } else if (type == QStringLiteral("turn_end")) {
        result = QJsonObject{{QStringLiteral("type"), QStringLiteral("turn_end")}};
    }
    // Measured after the cuts above, in bytes of compact JSON, so an event that was large just for
    // its removed parts still gets through.
    const qsizetype size = QJsonDocument(result).toJson(QJsonDocument::Compact).size();
    if (size <= eventLimit)
        return result;
    // An oversized message_end becomes its type, truncated true and its byte count. An event with
    // no type at all is named "unknown".
    const QJsonValue received = event.value(QStringLiteral("type"));
    return QJsonObject{
        {QStringLiteral("type"),
         received.isUndefined() ? QJsonValue(QStringLiteral("unknown")) : received},
        {QStringLiteral("truncated"), true},
        {QStringLiteral("bytes"), qint64(size)},
    };
}

void AgentSession::event(const QString& type, const QJsonObject& event)
{
    if (facts().contains(type))
        return;
    if (type == QStringLiteral("agent_start")) {
        // exited() reads this flag: an exit with status 0 counts as a failure if a run was under
        // way.
        m_running = true;
        m_host.publish();
    } else if (type == QStringLiteral("agent_settled")) {
        m_running = false;
        m_host.publish();
    } else if (type == QStringLiteral("extension_ui_request")) {
        static const QSet<QString> asking{QStringLiteral("select"), QStringLiteral("input"),
                                          QStringLiteral("confirm"), QStringLiteral("editor")};
        const QJsonValue id = event.value(QStringLiteral("id"));
        // These four methods wait for an answer; a request with another method is noted but opens
        // no question. The id must be a string, as answer() looks it up as one.
        if (asking.contains(event.value(QStringLiteral("method")).toString()) && id.isString()) {
            // The generation is kept because answer() turns down a frame that names a different
            // one.
            m_questions.insert(id.toString(), {event, m_meta.generation});
            m_host.publish();
        }
    } else if (type == QStringLiteral("message_end")) {
        watchMarker(event);
    }
    static const QSet<QString> triggers{QStringLiteral("message_end"), QStringLiteral("turn_end"),
                                        QStringLiteral("agent_settled"),
                                        QStringLiteral("tool_execution_end")};
    // Noted before replicate(), so that the replication it triggers can include this event.
    note(event);
    if (triggers.contains(type))
        replicate();
}
