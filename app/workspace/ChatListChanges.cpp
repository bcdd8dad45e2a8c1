/*
 * Changes single chats on the server and brings the outcome back into the list. modify() and
 * toggleArchive() send through sendReported() and merge the chat in the answer, while deleteChat()
 * sends by itself and ends in the gone hook.
 */
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/ReportedChange.h"
#include "client/actions/ArchiveChange.h"
#include "client/actions/ChatRequest.h"
#include "client/api/VudiAPI.h"

#include <QPointer>

std::function<void(const Record&)> ChatList::mergeChat()
{
    return [this](const Record& answer) {
        // Going through update() keeps its revision rule: an answer older than the listed chat
        // does not replace it.
        update(answer.object(QStringLiteral("chat")));
    };
}

QCoro::Task<void> ChatList::deleteChat(Record chat)
{
    QPointer<ChatList> self(this);
    const QString id = chat.id();
    std::exception_ptr failure;
    try {
        const ::Change deletion = ChatRequest::remove(id);
        co_await deletion.send(m_api);
        if (!self)
            co_return;
        // Reached only when the send did not throw, so a failed deletion leaves the chat listed
        // and reports the error.
        m_hooks.gone(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        m_alerts.report(failure);
}

QCoro::Task<void> ChatList::modify(Record chat, QJsonObject fields)
{
    // Checked before the request is built, against the lists as they stand at the call.
    if (!canControl(chat) || chat.managed())
        co_return;
    std::function<::Change()> prepare = [id = chat.id(), fields] {
        return ChatRequest::modify(id, fields);
    };
    std::function<void(const Record&)> answered = mergeChat();
    const QPointer<QObject> self(this);
    co_await sendReported(self, m_api, m_alerts, std::move(prepare), std::move(answered));
}

QCoro::Task<void> ChatList::toggleArchive(Record chat)
{
    if (!m_vodaEnabled)
        co_return;
    std::function<::Change()> prepare = [chat] {
        return archiveChange(chat);
    };
    std::function<void(const Record&)> answered = mergeChat();
    const QPointer<QObject> self(this);
    co_await sendReported(self, m_api, m_alerts, std::move(prepare), std::move(answered));
}
