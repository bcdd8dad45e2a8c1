#include "client/actions/GroupFeed.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

#include <QHash>
#include <algorithm>
#include <vector>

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

    // Each message's id and place are read once: a feed may hold thousands.
    struct Placed
    {
        qint64 seq;
        QString id;
        Record message;
    };
    std::vector<Placed> merged;
    merged.reserve(size_t(m_messages.size() + incoming.size()));
    QHash<QString, size_t> byId;
    const auto merge = [&](const Record& message) {
        Placed placed{seq(message), message.id(), message};
        if (const auto known = byId.constFind(placed.id); known != byId.constEnd()) {
            merged[*known] = std::move(placed);
            return;
        }
        byId.insert(placed.id, merged.size());
        merged.push_back(std::move(placed));
    };
    for (const Record& message : std::as_const(m_messages))
        merge(message);
    for (const Record& message : incoming)
        merge(message);
    std::sort(merged.begin(), merged.end(),
              [](const Placed& a, const Placed& b) { return a.seq < b.seq; });
    m_messages.clear();
    m_messages.reserve(qsizetype(merged.size()));
    m_at.clear();
    m_at.reserve(qsizetype(merged.size()));
    for (Placed& placed : merged) {
        m_at.insert(placed.id, m_messages.size());
        m_messages.append(std::move(placed.message));
    }

    m_read = std::max(m_read, ActionKit::wholeNumber(page, QStringLiteral("read")).value_or(0));
}

std::optional<Record> GroupFeed::message(const QString& id) const
{
    const auto found = m_at.constFind(id);
    if (found == m_at.constEnd())
        return std::nullopt;
    return m_messages[*found];
}
