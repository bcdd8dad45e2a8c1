/*
 * Takes or gives back control of a Voda session. The request is built from the revision in the
 * chat passed in, and the answer is fed through `receive()` like a pushed event.
 */
#include "app/workspace/Workspace.h"

#include "client/actions/ControlChange.h"
#include "client/api/JsonInteger.h"

namespace {

std::optional<qint64> controllerRevision(const Record& chat)
{
    return jsonInteger(chat.execution().fields().value(QStringLiteral("controllerRevision")));
}

// The answer's session, applied as if the server had pushed it.
Record sessionEvent(const Record& answer)
{
    return answer.object(QStringLiteral("session"))
        .merging({{QStringLiteral("type"), QStringLiteral("voda.session.updated")}});
}

} // namespace

QCoro::Task<void> Workspace::control(Record chat, bool take)
{
    const std::optional<qint64> revision = controllerRevision(chat);
    // Without a readable revision there is nothing to base the request on, so the call does
    // nothing, as it does while another operation is busy.
    if (!revision || !m_chatList->canControl(chat) || m_busy)
        co_return;
    const QString id = chat.id();
    // Captures values rather than the chat, so the request keeps the revision seen at the call.
    std::function<Change()> prepare = [id, take, revision = *revision, controller = m_controller] {
        return controlChange(id, take, revision, controller);
    };
    Answered answered = [this](const Record& answer) {
        receive(sessionEvent(answer));
    };
    // Shows whoever holds control now.
    std::function<void()> failed = [this, id] {
        reconcile(id);
    };
    co_await whileBusy(std::move(prepare), std::move(answered), std::move(failed));
}
