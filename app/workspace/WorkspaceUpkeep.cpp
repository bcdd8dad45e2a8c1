/*
 * Takes a removed chat out of the workspace's state, and reloads a chat after a 200 ms pause as a
 * cancellable task started on m_historyTask.
 */
#include "app/workspace/Workspace.h"

#include "client/api/VudiAPI.h"

#include <QPointer>

namespace {

// The chat is taken by value because the coroutine is still using it after the caller's reference
// may be gone.
QCoro::Task<void> reloadChatAfterQuiet(QPointer<Workspace> workspace, Clock& clock, QString chat,
                                       Cancellation cancellation)
{
    co_await clock.sleep(std::chrono::milliseconds(200), cancellation);
    // Checked after the sleep, since the workspace may have been destroyed meanwhile, which leaves
    // the QPointer null.
    if (cancellation.isCancelled() || !workspace)
        co_return;
    co_await workspace->load(chat, false, cancellation);
}

} // namespace

void Workspace::remove(const QString& chat)
{
    m_alerts->forgetChat(chat);
    // Another chat's selection and timeline stay untouched.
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
    m_chatList->drop(chat);
}

void Workspace::reconcile(const QString& chat)
{
    m_historyTask.start([this, chat](Cancellation cancellation) {
        return reloadChatAfterQuiet(QPointer<Workspace>(this), m_clock, chat,
                                    std::move(cancellation));
    });
}
