#include "client/stores/Link.h"

void Link::update(bool satisfied, const QStringList& interfaces)
{
    QString key;
    if (satisfied) {
        QStringList names = interfaces;
        names.sort();
        key = names.join(QLatin1Char('+'));
        // Offline stores the empty key, so coming back always counts, even on the same network.
        if (m_path && *m_path != key)
            ++m_generation;
    }
    m_path = key;
    m_online = satisfied;
}

std::optional<QString> Link::label(bool connected) const
{
    if (!m_online)
        return QStringLiteral("Offline");
    if (!connected)
        return QStringLiteral("Reconnecting\u2026");
    return std::nullopt;
}
