#pragma once

#include "client/api/Change.h"

#include <QString>
#include <optional>

// What the group conversation and its settings read, and the read marker. Every room id must be
// a UUID: "Group unavailable." otherwise, and nothing is sent.
namespace RoomRequest {

Change room(const QString& id);
// The newest page of messages, or with `before` the page before that "seq".
Change messages(const QString& id, std::optional<qint64> before = std::nullopt);
Change prefs(const QString& id);
Change agent(const QString& id);
Change threads(const QString& id);
// Whether the group chats' agents work on this server.
Change status();
// The person has read up to and including `seq`.
Change read(const QString& id, qint64 seq);

} // namespace RoomRequest
