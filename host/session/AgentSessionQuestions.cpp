/*
 * Remembers how questions were resolved, by id, forgetting the oldest once there are more than
 * resolvedLimit.
 */
#include "host/session/AgentSession.h"

void AgentSession::resolve(const QString& id, Resolution resolution)
{
    m_resolved.insert(id, std::move(resolution));
    m_resolvedOrder.push_back(id);
    if (qsizetype(m_resolvedOrder.size()) > resolvedLimit) {
        m_resolved.remove(m_resolvedOrder.front());
        m_resolvedOrder.pop_front();
    }
}
