#include "app/workspace/Workspace.h"

#include "client/actions/ChatRequest.h"
#include "client/api/VudiAPI.h"

#include <QPointer>

namespace {

QCoro::Task<void> reloadChatAfterQuiet(QPointer<Workspace> workspace, Clock& clock, QString chat,
                                       Cancellation cancellation)
{
    co_await clock.sleep(std::chrono::milliseconds(200), cancellation);
    if (cancellation.isCancelled() || !workspace)
        co_return;
    co_await workspace->load(chat, false, cancellation);
}

QCoro::Task<void> refreshAfterQuiet(QPointer<Workspace> workspace, Clock& clock,
                                    Cancellation cancellation)
{
    co_await clock.sleep(std::chrono::milliseconds(350), cancellation);
    if (cancellation.isCancelled() || !workspace)
        co_return;
    co_await workspace->refresh(cancellation);
}

} // namespace

QCoro::Task<void> Workspace::confirm(QString chat, QUuid stamp)
{
    QPointer<Workspace> self(this);
    std::exception_ptr failure;
    try {
        const Change latest = ChatRequest::latest(chat);
        const Record answer = co_await latest.send(*m_api, m_confirmations);
        if (!self)
            co_return;
        const bool listed =
            std::any_of(m_chats.cbegin(), m_chats.cend(),
                        [&](const Record& listedChat) { return listedChat.id() == chat; });
        if (m_checks.value(chat) == stamp && listed)
            update(answer.object(QStringLiteral("chat")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || m_checks.value(chat) != stamp)
        co_return;
    // Anything but "gone" or "not yours" leaves the chat for a later refresh to settle.
    const std::optional<qint64> status = Alerts::statusOf(failure);
    if (status == 403 || status == 404)
        remove(chat);
}

void Workspace::remove(const QString& chat)
{
    m_alerts->forgetChat(chat);
    if (m_selected == chat) {
        setSelected(std::nullopt);
        setTimeline(Transcript());
    }
    if (m_transfersOpen == chat)
        setTransfersOpen(std::nullopt);
    if (m_toolsOpen == chat)
        setToolsOpen(std::nullopt);
    m_drafts->forget(chat);
    if (m_waiting.contains(chat)) {
        QMap<QString, QString> waiting = m_waiting;
        waiting.remove(chat);
        setWaiting(std::move(waiting));
    }
    m_outbox.forget(chat);
    Q_EMIT outboxChanged();
    m_drafts->flush();
    const qsizetype before = m_chats.size();
    m_chats.removeIf([&](const Record& listed) { return listed.id() == chat; });
    if (m_chats.size() != before)
        Q_EMIT chatsChanged();
}

void Workspace::reconcile(const QString& chat)
{
    m_historyTask.start([this, chat](Cancellation cancellation) {
        return reloadChatAfterQuiet(QPointer<Workspace>(this), m_clock, chat,
                                    std::move(cancellation));
    });
}

void Workspace::indexChanged()
{
    m_indexTask.start([this](Cancellation cancellation) {
        return refreshAfterQuiet(QPointer<Workspace>(this), m_clock, std::move(cancellation));
    });
}
