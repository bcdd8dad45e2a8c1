/*
 * Sends a command or a change of control for a chat, one at a time. action() and control() check
 * that they may act, pack the request and the handling of its answer into closures, and hand these
 * to whileBusy(), which keeps the busy flag up around sendReported().
 */
#include "app/kit/Composed.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/OpenChat.h"
#include "app/workspace/ReportedChange.h"
#include "client/actions/ChatRequest.h"
#include "client/actions/ControlChange.h"
#include "client/api/JsonInteger.h"

#include <QPointer>

namespace {

QString stopStatus(const Record& answer)
{
    // An empty stop value gives an empty status; a value of "sent" would give "Stop request ·
    // sent".
    const QString stop = answer.text(QStringLiteral("stop"));
    return stop.isEmpty() ? QString() : composed(QStringLiteral("Stop request · %1"), {stop});
}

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

QCoro::Task<void> OpenChat::action(Record chat, QString path, QJsonObject body)
{
    if (m_busy || !m_chatList.canControl(chat))
        co_return;
    const QString id = chat.id();
    std::function<::Change()> prepare = [id, path, body] {
        return ChatRequest::action(id, path, body);
    };
    std::function<void(const Record&)> answered = [this, id](const Record& answer) {
        // Another chat may have been selected while the request ran, and this answer must not
        // overwrite its status.
        if (m_selected == id) {
            setStatus(stopStatus(answer));
            reconcile(id);
        }
    };
    co_await whileBusy(std::move(prepare), std::move(answered));
}

QCoro::Task<void> OpenChat::control(Record chat, bool take)
{
    // The request carries the revision of the chat as it was passed in, so without one nothing is
    // sent.
    const std::optional<qint64> revision = controllerRevision(chat);
    if (!revision || !m_chatList.canControl(chat) || m_busy)
        co_return;
    const QString id = chat.id();
    std::function<::Change()> prepare = [id, take, revision = *revision,
                                         controller = m_controller] {
        return controlChange(id, take, revision, controller);
    };
    std::function<void(const Record&)> answered = [this](const Record& answer) {
        receive(sessionEvent(answer));
    };
    // Shows whoever holds control now.
    std::function<void()> failed = [this, id] {
        reconcile(id);
    };
    co_await whileBusy(std::move(prepare), std::move(answered), std::move(failed));
}

QCoro::Task<void> OpenChat::whileBusy(std::function<::Change()> prepare,
                                      std::function<void(const Record&)> answered,
                                      std::function<void()> failed)
{
    // No wait lies between the callers' check of m_busy and this line, so a second call finds the
    // flag set.
    setBusy(true);
    QPointer<OpenChat> self(this);
    const QPointer<QObject> owner(this);
    co_await sendReported(owner, m_api, m_alerts, std::move(prepare), std::move(answered),
                          std::move(failed));
    // The object may have been destroyed during the wait, so the flag is reset only while the
    // guard still holds.
    if (self)
        setBusy(false);
}
