/*
 * Maps each key to its session and kind; two entries per session share one holder pointer, which
 * unregister() uses to find them again.
 */
#include "host/gateway/LoopbackKeys.h"

void LoopbackKeys::enter(const KeyHolder& holder, const QString& modelKey,
                         const QString& internalKey)
{
    // Entering a key that is already there replaces its entry.
    m_byKey.insert(modelKey, {&holder, Kind::Model});
    m_byKey.insert(internalKey, {&holder, Kind::Internal});
}

void LoopbackKeys::unregister(const KeyHolder& holder)
{
    m_byKey.removeIf([&holder](const auto& entry) { return entry.value().holder == &holder; });
}

std::optional<LoopbackKeys::Entry> LoopbackKeys::find(const QString& key) const
{
    const auto found = m_byKey.constFind(key);
    if (found == m_byKey.cend())
        return std::nullopt;
    return *found;
}
