/*
 * Merges pages of messages into one list sorted by seq, rebuilding only the part a page touches.
 * receive() checks the page, decides whether the loaded list still stands, lifts out the tail from
 * the first affected index, merges the page into it by id, sorts it and puts it back. m_messages
 * and m_seqs share indexes and m_at points into both, so the three must change together; message()
 * relies on that.
 */
#include "client/actions/GroupFeed.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

#include <QHash>
#include <algorithm>
#include <vector>

using ActionKit::require;

namespace {

struct Placed
{
    qint64 seq;
    QString id;
    Record message;
};

} // namespace

void GroupFeed::receive(const Record& page, const QString& roomId, bool older)
{
    const QList<Record> incoming = page.records(QStringLiteral("messages"));
    const QString reload = QStringLiteral("Reload the group conversation.");
    require(TextRules::isUuid(roomId) && page.fields().contains(QStringLiteral("messages")),
            reload);
    // Each message's id and place are read once: a feed may hold thousands.
    std::vector<Placed> arriving;
    arriving.reserve(size_t(incoming.size()));
    for (const Record& message : incoming) {
        const std::optional<qint64> seq = ActionKit::wholeNumber(message, QStringLiteral("seq"));
        QString id = message.id();
        require(message.text(QStringLiteral("roomId")) == roomId && TextRules::isUuid(id) && seq &&
                    *seq > 0,
                reload);
        arriving.push_back({*seq, std::move(id), message});
    }

    // Members change from here on. A new check that can refuse the page belongs above this point,
    // or a refusal would leave the feed half updated.
    const bool pageHasBefore = ActionKit::isTrue(page, QStringLiteral("hasBefore"));
    if (older) {
        m_hasBefore = pageHasBefore;
    } else {
        // A newest page that does not continue the loaded list starts the feed over.
        if (!m_messages.isEmpty() && !arriving.empty() &&
            m_seqs.back() < arriving.front().seq - 1) {
            // With 50 as the last loaded seq, a page starting at 51 is merged, as 50 < 50 is
            // false; one starting at 52 leaves a gap, as 50 < 51, and clears the list.
            m_messages.clear();
            m_seqs.clear();
            m_at.clear();
        }
        // The loaded list may already reach further back than this page says.
        if (m_messages.isEmpty() || !pageHasBefore)
            m_hasBefore = pageHasBefore;
    }

    // Only the loaded messages from the first one the page replaces or goes before are placed
    // again, so the newest page costs what it holds, not what the feed holds.
    qsizetype from = m_messages.size();
    for (const Placed& placed : arriving) {
        // With 10, 20, 30 loaded, an arriving 20 gives index 1, so 20 and 30 are placed again and
        // 10 stays.
        const auto after = std::lower_bound(m_seqs.begin(), m_seqs.end(), placed.seq);
        from = std::min(from, qsizetype(after - m_seqs.begin()));
        // A known message may arrive with a higher seq. Its old place must then fall in the tail
        // too, or the old copy would remain beside the new one.
        if (const auto known = m_at.constFind(placed.id); known != m_at.constEnd())
            from = std::min(from, *known);
    }
    std::vector<Placed> tail;
    tail.reserve(size_t(m_messages.size() - from) + arriving.size());
    for (qsizetype i = from; i < m_messages.size(); ++i)
        tail.push_back({m_seqs[size_t(i)], m_messages[i].id(), m_messages[i]});
    if (from == 0) {
        m_at.clear();
        m_at.reserve(qsizetype(tail.size() + arriving.size()));
    } else {
        // Ids before the tail keep their indexes, so only the tail's entries are dropped; they are
        // inserted again below.
        for (const Placed& placed : tail)
            m_at.remove(placed.id);
    }

    QHash<QString, size_t> byId;
    byId.reserve(qsizetype(tail.size() + arriving.size()));
    for (size_t i = 0; i < tail.size(); ++i)
        byId.insert(tail[i].id, i);
    for (Placed& placed : arriving) {
        if (const auto known = byId.constFind(placed.id); known != byId.constEnd()) {
            // The later copy wins, also when an id occurs twice within the page.
            tail[*known] = std::move(placed);
            continue;
        }
        byId.insert(placed.id, tail.size());
        tail.push_back(std::move(placed));
    }
    std::stable_sort(tail.begin(), tail.end(),
                     [](const Placed& a, const Placed& b) { return a.seq < b.seq; });
    m_messages.resize(from);
    m_seqs.resize(size_t(from));
    m_messages.reserve(from + qsizetype(tail.size()));
    for (Placed& placed : tail) {
        // The size before the append is the index the message is about to get.
        m_at.insert(placed.id, m_messages.size());
        m_seqs.push_back(placed.seq);
        m_messages.append(std::move(placed.message));
    }

    // The read mark never moves back: a page with a lower value, or none, leaves it as it is, and
    // clearing the list does not reset it.
    m_read = std::max(m_read, ActionKit::wholeNumber(page, QStringLiteral("read")).value_or(0));
}

std::optional<Record> GroupFeed::message(const QString& id) const
{
    const auto found = m_at.constFind(id);
    if (found == m_at.constEnd())
        return std::nullopt;
    return m_messages[*found];
}
