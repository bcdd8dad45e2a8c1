/*
 * Erases one chat from alerts, open views, drafts, the waiting map and the outbox, and drops it
 * from the chat list last.
 */
#include "app/workspace/Workspace.h"

#include "client/api/VudiAPI.h"

void Workspace::remove(const QString& chat)
{
    m_alerts->forgetChat(chat);
    m_openChat->forget(chat);
    if (m_transfersOpen == chat)
        setTransfersOpen(std::nullopt);
    if (m_toolsOpen == chat)
        setToolsOpen(std::nullopt);
    m_drafts->forget(chat);
    if (m_waiting.contains(chat)) {
        // Edits a copy so that the change goes through setWaiting.
        QMap<QString, QString> waiting = m_waiting;
        waiting.remove(chat);
        setWaiting(std::move(waiting));
    }
    m_outbox.forget(chat);
    Q_EMIT outboxChanged();
    m_drafts->flush();
    m_chatList->drop(chat);
}
