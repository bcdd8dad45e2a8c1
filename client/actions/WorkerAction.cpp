/*
 * Turns a chosen step on a worker agent into a Change for the chat named by the worker's chatId.
 * The factories only store the kind and its arguments, unchecked; the checks wait until change()
 * is given the worker's record. change() forms the base path and switches on the kind, leaving the
 * two POSTs to controlChange and sendChange and building the reads itself. Each failed check
 * carries its own sentence about what to do next.
 */
#include "client/actions/WorkerAction.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

using ActionKit::require;

namespace {

// The server's limit is in UTF-16 code units, not characters.
constexpr qsizetype maxMessageUnits = 16'000;

bool isMessageKind(const QString& kind)
{
    return kind == QLatin1String("info") || kind == QLatin1String("request") ||
           kind == QLatin1String("direction");
}

Change read(const QString& path)
{
    return Change::get(path);
}

} // namespace

WorkerAction WorkerAction::control(bool resume)
{
    WorkerAction action(Kind::Control);
    action.m_resume = resume;
    return action;
}

// Accepts any text, kind and key; an unknown kind or an empty key is refused only later, in
// sendChange.
WorkerAction WorkerAction::send(QString text, QString kind, QString key)
{
    WorkerAction action(Kind::Send);
    action.m_text = std::move(text);
    action.m_messageKind = std::move(kind);
    action.m_key = std::move(key);
    return action;
}

WorkerAction WorkerAction::checks()
{
    return WorkerAction(Kind::Checks);
}

WorkerAction WorkerAction::messages()
{
    return WorkerAction(Kind::Messages);
}

WorkerAction WorkerAction::changes()
{
    return WorkerAction(Kind::Changes);
}

Change WorkerAction::change(const Record& worker) const
{
    const QString base = QStringLiteral("/api/chats/") +
                         ActionKit::uuidSegment(worker.text(QStringLiteral("chatId")),
                                                QStringLiteral("Select an available worker."));
    switch (m_kind) {
    case Kind::Control:
        return controlChange(worker, base);
    case Kind::Send:
        return sendChange(worker, base);
    case Kind::Checks:
        // Only a worker marked as a verifier has checks to read, so the record is tested before
        // the request is built. Changes has a similar condition on "isolated".
        require(ActionKit::isTrue(worker, QStringLiteral("verification")),
                QStringLiteral("Choose an independent verifier."));
        return read(base + QStringLiteral("/verification-checks"));
    case Kind::Messages:
        return read(base + QStringLiteral("/agent-messages"));
    case Kind::Changes:
        require(ActionKit::isTrue(worker, QStringLiteral("isolated")),
                QStringLiteral("This worker shares its workspace."));
        return read(base + QStringLiteral("/agent-changes"));
    }
    Q_UNREACHABLE();
}

Change WorkerAction::controlChange(const Record& worker, const QString& base) const
{
    // Either sign is enough: the "run" object's "running" flag, or the status text "running".
    const bool running =
        ActionKit::isTrue(worker.object(QStringLiteral("run")), QStringLiteral("running")) ||
        worker.text(QStringLiteral("status")) == QLatin1String("running");
    // The wanted step must change the worker's state. Resume on a running worker gives true !=
    // true and is refused, as is stop on an idle one (false != false); stop on a running one gives
    // true != false and passes.
    require(running != m_resume, QStringLiteral("Refresh this worker before continuing."));
    return Change::post(base + QStringLiteral("/agent-control"),
                        QJsonObject{{QStringLiteral("action"), m_resume ? QStringLiteral("resume")
                                                                        : QStringLiteral("stop")}});
}

Change WorkerAction::sendChange(const Record& worker, const QString& base) const
{
    // The trimmed text is both measured and sent, so spaces around a message do not count towards
    // the limit and do not reach the server.
    const QString text = TextRules::trimmed(m_text);
    require(!text.isEmpty() && text.size() <= maxMessageUnits && isMessageKind(m_messageKind) &&
                !m_key.isEmpty(),
            QStringLiteral("Choose the message type and enter a message."));

    QJsonObject body{{QStringLiteral("text"), text},
                     {QStringLiteral("kind"), m_messageKind},
                     {QStringLiteral("requestKey"), m_key}};
    // Only a direction names the task revision it was written against. "info" and "request" go out
    // even when the worker's record has no taskRevision.
    if (m_messageKind == QLatin1String("direction")) {
        const std::optional<qint64> revision =
            ActionKit::wholeNumber(worker, QStringLiteral("taskRevision"));
        require(revision && *revision > 0,
                QStringLiteral("Reload the task before changing its direction."));
        body.insert(QStringLiteral("expectedRevision"), *revision);
    }
    return Change::post(base + QStringLiteral("/agent-messages"), body);
}
