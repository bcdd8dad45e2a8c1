#pragma once

#include "client/api/Record.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// The client's copy of one group room's messages: pages from the server merged by id and kept
// in the room's order, with whether older messages exist and how far the person has read.
class GroupFeed
{
public:
    GroupFeed() = default;

    // Ascending by "seq"; no two share an "id".
    const QList<Record>& messages() const { return m_messages; }
    bool hasBefore() const { return m_hasBefore; }
    qint64 read() const { return m_read; }
    // The loaded message with this id, if any.
    std::optional<Record> message(const QString& id) const;

    // Merges one page of `roomId`: an older page (before the loaded messages) or the newest
    // one. A page that does not belong to the room is refused whole and changes nothing.
    void receive(const Record& page, const QString& roomId, bool older);

private:
    QList<Record> m_messages;
    // The "seq" of each message, and the place of each id, in `m_messages`.
    std::vector<qint64> m_seqs;
    QHash<QString, qsizetype> m_at;
    bool m_hasBefore = false;
    qint64 m_read = 0;
};
