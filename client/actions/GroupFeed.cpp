#include "client/actions/GroupFeed.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

#include <QHash>
#include <algorithm>

using ActionKit::require;

namespace {

qint64 seq(const Record& message)
{
    return ActionKit::wholeNumber(message, QStringLiteral("seq")).value_or(0);
}

bool belongs(const Record& message, const QString& roomId)
{
    const std::optional<qint64> position = ActionKit::wholeNumber(message, QStringLiteral("seq"));
    return message.text(QStringLiteral("roomId")) == roomId && TextRules::isUuid(message.id()) &&
           position && *position > 0;
}

} // namespace

void GroupFeed::receive(const Record& page, const QString& roomId, bool older)
{
    const QList<Record> incoming = page.records(QStringLiteral("messages"));
    const QString reload = QStringLiteral("Reload the group conversation.");
    require(TextRules::isUuid(roomId) && page.fields().contains(QStringLiteral("messages")),
            reload);
    for (const Record& message : incoming)
        require(belongs(message, roomId), reload);

    const bool pageHasBefore = ActionKit::isTrue(page, QStringLiteral("hasBefore"));
    if (older) {
        m_hasBefore = pageHasBefore;
    } else {
        // A newest page that does not continue the loaded list starts the feed over.
        if (!m_messages.isEmpty() && !incoming.isEmpty() &&
            seq(m_messages.last()) < seq(incoming.first()) - 1)
            m_messages.clear();
        // The loaded list may already reach further back than this page says.
        if (m_messages.isEmpty() || !pageHasBefore)
            m_hasBefore = pageHasBefore;
    }

    QHash<QString, Record> byId;
    for (const Record& message : std::as_const(m_messages))
        byId.insert(message.id(), message);
    for (const Record& message : incoming)
        byId.insert(message.id(), message);
    m_messages = byId.values();
    std::sort(m_messages.begin(), m_messages.end(),
              [](const Record& a, const Record& b) { return seq(a) < seq(b); });

    m_read = std::max(m_read, ActionKit::wholeNumber(page, QStringLiteral("read")).value_or(0));
}
