/*
 * Carries a prompt from its arrival to its end. command() records it in m_meta.commands, saves,
 * and puts it in m_prompts; deliver() hands the queue to the agent one prompt at a time, and
 * settle() takes the agent's reply and calls deliver() for the next. The command id ties these
 * steps together and lets resend() answer a repeated frame from the record instead of running the
 * prompt twice. Failures go through fail(), which sets the outcome and notes it.
 */
#include "host/session/AgentSession.h"

#include "client/api/JsonInteger.h"
#include "host/files/Folders.h"
#include "host/session/Graphemes.h"
#include "host/session/SessionHost.h"

#include <QRegularExpression>

namespace {

// Counted in graphemes and applied to the noted copy of a prompt; the agent gets the message
// uncut.
constexpr qsizetype textLimit = 4000;
constexpr qsizetype failureLimit = 2000;

QString requestKey(const QString& id)
{
    return QStringLiteral("vudi:") + id;
}

const QRegularExpression& markerLine()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\[Vudi command [0-9a-f-]{36} [0-9a-f-]{36}\\]\\n"));
    return pattern;
}

} // namespace

// The pointer leads into m_meta.commands and is good until that list next changes. Null means that
// the id was never recorded or has been trimmed away.
SessionMeta::Command* AgentSession::find(const QString& id)
{
    for (SessionMeta::Command& command : m_meta.commands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// Asked when a prompt arrives and again just before delivery, as the permission or the folder may
// change while it waits in the queue. A HostError from the folder check is returned rather than
// thrown on.
std::optional<HostError> AgentSession::refusal(bool tavro) const
{
    if (auto refused = m_host.allowed(m_meta.workspaceId, tavro))
        return refused;
    try {
        Folders::verify(m_meta.cwd, m_meta.cwdId);
    } catch (const HostError& error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

void AgentSession::receipt(const QString& id, bool given)
{
    m_host.send(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("receipt")},
        {QStringLiteral("chatId"), m_meta.chatId},
        {QStringLiteral("generation"), m_meta.generation},
        {QStringLiteral("commandId"), id},
        {QStringLiteral("givenToPi"), given},
    });
}

void AgentSession::command(QJsonObject frame, QJsonObject payload)
{
    const QJsonValue idValue = frame.value(QStringLiteral("commandId"));
    const QString id = idValue.isString() ? idValue.toString() : QString();
    // Comes before the other checks, so a repeat still gets its result after the permission or the
    // generation has changed.
    if (find(id)) {
        resend(id);
        return;
    }
    const QJsonValue message = payload.value(QStringLiteral("message"));
    if (!message.isString()) {
        m_host.refuse(id, QStringLiteral("bad_frame"),
                      QStringLiteral("A prompt needs its message."));
        return;
    }
    const QJsonValue tavroValue = payload.value(QStringLiteral("tavro"));
    const bool tavro = tavroValue.isBool() && tavroValue.toBool();
    if (const auto refused = refusal(tavro)) {
        m_host.refuse(id, refused->code(), refused->message());
        return;
    }
    if (jsonInteger(frame.value(QStringLiteral("generation"))) != m_meta.generation) {
        m_host.refuse(id, QStringLiteral("stale_generation"),
                      QStringLiteral("The session is at generation %1.").arg(m_meta.generation));
        return;
    }
    const QList<SessionMeta::Command> before = m_meta.commands;
    m_meta.commands.append({id, false, false, std::nullopt, std::nullopt, std::nullopt});
    // The oldest entries go first. An id dropped here is no longer found, so a later frame with it
    // counts as a new prompt.
    if (m_meta.commands.size() > commandLimit)
        m_meta.commands.remove(0, m_meta.commands.size() - commandLimit);
    // The record must be saved before the prompt is queued, or a restart could forget a prompt
    // that had already run. On failure the whole list is put back, which also restores entries the
    // trim removed.
    try {
        save();
    } catch (const HostError& error) {
        m_meta.commands = before;
        m_host.refuse(id, QStringLiteral("journal_unavailable"),
                      QStringLiteral("This computer could not record the prompt: ") +
                          error.message());
        return;
    }
    QString text = message.toString();
    // The marker line is cut from the noted text alone; the payload queued below keeps it. A
    // marker further down in the text stays, as the pattern is tied to the start.
    const QRegularExpressionMatch marker = markerLine().match(text);
    if (marker.hasMatch())
        text.remove(0, marker.capturedLength());
    note(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("prompt_admitted")},
        {QStringLiteral("requestKey"), requestKey(id)},
        {QStringLiteral("commandId"), id},
        {QStringLiteral("by"), QStringLiteral("vudi")},
        {QStringLiteral("text"), firstGraphemes(text, textLimit)},
        {QStringLiteral("vudi"), true},
    });
    m_prompts.append({id, payload, tavro});
    // Must come before deliver(), which may send the receipt that says true for the same id at
    // once.
    receipt(id, false);
    deliver();
    m_host.publish();
}

// The id must be on record, since the result of find() is used unchecked; command() makes sure of
// it. The entry is copied, so the code below works on its state before fail() changes it.
void AgentSession::resend(const QString& id)
{
    const SessionMeta::Command command = *find(id);
    const bool lost = m_lost.contains(id);
    receipt(id, command.givenToPi || lost || command.outcome.has_value());
    // Without an outcome, a prompt that is not lost is still queued or with the agent, and the
    // receipt is the whole reply.
    if (!command.outcome) {
        if (lost) {
            fail(id, QStringLiteral("prompt_lost"),
                 QStringLiteral("The host restarted before Pi answered this prompt. Review the "
                                "transcript before sending it again."));
            trySave();
        }
        return;
    }
    if (*command.outcome == QStringLiteral("delivered"))
        return;
    QString code;
    // A retryable code is told as prompt_refused, as in fail(). With no code on record, the
    // outcome decides: "stopped" gives stopped, "failed" gives prompt_refused.
    if (command.voda)
        code =
            retryable().contains(*command.voda) ? QStringLiteral("prompt_refused") : *command.voda;
    else
        code = *command.outcome == QStringLiteral("stopped") ? QStringLiteral("stopped")
                                                             : QStringLiteral("prompt_refused");
    note(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("prompt_failed")},
        {QStringLiteral("requestKey"), requestKey(id)},
        {QStringLiteral("commandId"), id},
        {QStringLiteral("voda"), code},
        {QStringLiteral("message"),
         QStringLiteral("This prompt already ended on this computer without running. Send it "
                        "again as a new prompt.")},
    });
}

// Changes the record in memory but does not save it, so the caller has to. The entry keeps the
// code as given, while the note shows prompt_refused for a retryable one. If the entry was trimmed
// away, the note is still written.
void AgentSession::fail(const QString& id, const QString& code, const QString& message)
{
    if (SessionMeta::Command* command = find(id)) {
        command->outcome = code == QStringLiteral("stopped") ? QStringLiteral("stopped")
                                                             : QStringLiteral("failed");
        command->voda = code;
    }
    note(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("prompt_failed")},
        {QStringLiteral("requestKey"), requestKey(id)},
        {QStringLiteral("commandId"), id},
        {QStringLiteral("voda"),
         retryable().contains(code) ? QStringLiteral("prompt_refused") : code},
        {QStringLiteral("message"), firstGraphemes(message, failureLimit)},
    });
}

void AgentSession::failQueued(QString code, QString message)
{
    if (m_prompts.isEmpty())
        return;
    // The queue is emptied first and saved once after the loop, not once for each prompt.
    const QList<Prompt> queue = std::exchange(m_prompts, {});
    for (const Prompt& prompt : queue)
        fail(prompt.id, code, message);
    trySave();
}

void AgentSession::deliver()
{
    // A prompt in flight or a pending stop holds the queue back; settle() calls again once the
    // reply is in.
    if (m_inFlight || !m_stops.isEmpty() || m_prompts.isEmpty())
        return;
    if (const auto refused = refusal(m_prompts.first().tavro)) {
        failQueued(refused->code(), refused->message());
        return;
    }
    // The prompt stays at the head of the queue while the engine starts.
    if (!m_ready) {
        startEngine();
        return;
    }
    const Prompt prompt = m_prompts.takeFirst();
    // Marked before the save and the call, so that the record on disk already says so if the host
    // dies while the agent has the prompt.
    if (SessionMeta::Command* command = find(prompt.id)) {
        command->givenToPi = true;
        command->generation = m_meta.generation;
    }
    try {
        save();
    } catch (const HostError& error) {
        fail(prompt.id, QStringLiteral("journal_unavailable"),
             QStringLiteral("This computer could not record the prompt: ") + error.message());
        // Goes on with the next prompt. The recursion ends because each round has taken one off
        // the queue.
        deliver();
        return;
    }
    m_inFlight = prompt.id;
    receipt(prompt.id, true);
    const QJsonValue behavior = prompt.payload.value(QStringLiteral("streamingBehavior"));
    QJsonObject request{
        {QStringLiteral("type"), QStringLiteral("prompt")},
        {QStringLiteral("message"), prompt.payload.value(QStringLiteral("message"))},
        {QStringLiteral("streamingBehavior"),
         behavior.isString() ? behavior.toString() : QStringLiteral("followUp")},
    };
    if (prompt.payload.contains(QStringLiteral("images")))
        request.insert(QStringLiteral("images"), prompt.payload.value(QStringLiteral("images")));
    const QString id = prompt.id;
    // If the agent exits before it replies, exited() answers the waiting calls with a failure, and
    // settle() then clears m_inFlight just the same.
    call(request, promptTimeout, [this, id](const QJsonObject& answer) { settle(id, answer); });
}

void AgentSession::settle(const QString& id, const QJsonObject& answer)
{
    m_inFlight.reset();
    if (answer.value(QStringLiteral("success")) == QJsonValue(true)) {
        if (SessionMeta::Command* command = find(id))
            command->outcome = QStringLiteral("delivered");
        const QJsonValue disposition =
            answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("disposition"));
        note(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("prompt_delivered")},
            {QStringLiteral("requestKey"), requestKey(id)},
            {QStringLiteral("commandId"), id},
            {QStringLiteral("disposition"),
             disposition.isString() ? disposition.toString() : QStringLiteral("started")},
        });
    } else {
        const QJsonValue error = answer.value(QStringLiteral("error"));
        fail(id, QStringLiteral("engine_error"),
             error.isString() ? error.toString() : QStringLiteral("Pi refused the prompt."));
    }
    trySave();
    // The list is swapped out first, so an action that adds another does not disturb the loop. The
    // actions run before deliver(), ahead of the next prompt.
    const QList<std::function<void()>> actions = std::exchange(m_answered, {});
    for (const auto& action : actions)
        action();
    deliver();
    m_host.publish();
}
