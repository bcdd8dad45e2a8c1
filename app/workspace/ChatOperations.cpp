/*
 * Sends chat changes to the server and brings the answer or the error back to the workspace. A
 * `prepare` callback builds the change and sendChange() sends it, then runs `answered` on success
 * or reports the error; whileBusy() wraps that in the busy flag. Deletion sends its change itself,
 * with the same error reporting. These coroutines may outlive the workspace, so a QPointer is
 * checked after a wait before members are touched.
 */
#include "app/workspace/Workspace.h"

#include "client/actions/ArchiveChange.h"
#include "client/actions/ChatRequest.h"
#include "client/api/VudiAPI.h"

#include <QPointer>

namespace {

QString stopStatus(const Record& answer)
{
    // An answer whose "stop" is "queued" gives "Stop request · queued"; without one the result is
    // empty, which clears the status.
    const QString stop = answer.text(QStringLiteral("stop"));
    return stop.isEmpty() ? QString() : QStringLiteral("Stop request · ") + stop;
}

} // namespace

Workspace::Answered Workspace::mergeChat()
{
    return [this](const Record& answer) {
        m_chatList->update(answer.object(QStringLiteral("chat")));
    };
}

QCoro::Task<void> Workspace::deleteChat(Record chat)
{
    QPointer<Workspace> self(this);
    const QString id = chat.id();
    std::exception_ptr failure;
    try {
        const Change deletion = ChatRequest::remove(id);
        co_await deletion.send(*m_api);
        if (!self)
            co_return;
        remove(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        m_alerts->report(failure);
}

QCoro::Task<void> Workspace::modify(Record chat, QJsonObject fields)
{
    if (!m_chatList->canControl(chat) || chat.managed())
        co_return;
    std::function<Change()> prepare = [id = chat.id(), fields] {
        return ChatRequest::modify(id, fields);
    };
    Answered answered = mergeChat();
    co_await sendChange(std::move(prepare), std::move(answered));
}

QCoro::Task<void> Workspace::toggleArchive(Record chat)
{
    if (!m_chatList->vodaEnabled())
        co_return;
    std::function<Change()> prepare = [chat] {
        return archiveChange(chat);
    };
    Answered answered = mergeChat();
    co_await sendChange(std::move(prepare), std::move(answered));
}

QCoro::Task<void> Workspace::action(Record chat, QString path, QJsonObject body)
{
    if (m_busy || !m_chatList->canControl(chat))
        co_return;
    const QString id = chat.id();
    std::function<Change()> prepare = [id, path, body] {
        return ChatRequest::action(id, path, body);
    };
    Answered answered = [this, id](const Record& answer) {
        // Another chat may have been opened during the request, and its status must not be
        // overwritten by this answer.
        if (m_selected == id) {
            setStatus(stopStatus(answer));
            reconcile(id);
        }
    };
    co_await whileBusy(std::move(prepare), std::move(answered));
}

QCoro::Task<void> Workspace::sendChange(std::function<Change()> prepare, Answered answered,
                                        std::function<void()> failed)
{
    QPointer<Workspace> self(this);
    std::exception_ptr failure;
    try {
        // Called inside the try, so a throw while building the change is reported like a failed
        // request.
        const Change change = prepare();
        const Record answer = co_await change.send(*m_api);
        if (!self)
            co_return;
        answered(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    m_alerts->report(failure);
    // Reporting an error can end the session and take the workspace away, hence the second look at
    // the pointer.
    if (self && failed)
        failed();
}

QCoro::Task<void> Workspace::whileBusy(std::function<Change()> prepare, Answered answered,
                                       std::function<void()> failed)
{
    setBusy(true);
    QPointer<Workspace> self(this);
    // sendChange() catches what the request throws, so the flag is lowered after a failure too.
    co_await sendChange(std::move(prepare), std::move(answered), std::move(failed));
    if (self)
        setBusy(false);
}
