/*
 * Detaches the drafts and cancels retries before emptying the outbox, drafts and chat list.
 */
#include "app/workspace/Workspace.h"

void Workspace::retire()
{
    m_drafts->detach();
    m_openChat->clear();
    for (const Cancellation& retry : std::as_const(m_retries))
        retry.cancel();
    m_retries.clear();
    setWaiting({});
    setOutbox(Outbox());
    m_drafts->clear();
    m_chatList->clear();
}
