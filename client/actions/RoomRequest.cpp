/*
 * Builds the requests about group rooms without sending them. The calls that take a room id go
 * through roomPath, which refuses an id that is no UUID before there is any path to append a
 * suffix to.
 */
#include "client/actions/RoomRequest.h"

#include "client/actions/ActionKit.h"

#include <QJsonObject>

namespace RoomRequest {

namespace {

QString roomPath(const QString& id)
{
    return QStringLiteral("/api/rooms/") +
           ActionKit::uuidSegment(id, QStringLiteral("Group unavailable."));
}

} // namespace

Change room(const QString& id)
{
    return Change::get(roomPath(id));
}

Change messages(const QString& id, std::optional<qint64> before)
{
    QueryItems query;
    // Tests whether a cursor was given, not its value: a cursor of 0 is sent as before=0, and none
    // leaves the query empty.
    if (before)
        query.insert(QStringLiteral("before"), QString::number(*before));
    return Change::get(roomPath(id) + QStringLiteral("/messages"), query);
}

Change prefs(const QString& id)
{
    return Change::get(roomPath(id) + QStringLiteral("/prefs"));
}

Change agent(const QString& id)
{
    return Change::get(roomPath(id) + QStringLiteral("/agent"));
}

Change threads(const QString& id)
{
    return Change::get(roomPath(id) + QStringLiteral("/threads"));
}

Change status()
{
    return Change::get(QStringLiteral("/api/rooms/status"));
}

Change read(const QString& id, qint64 seq)
{
    return Change::put(roomPath(id) + QStringLiteral("/read"),
                       QJsonObject{{QStringLiteral("seq"), seq}});
}

} // namespace RoomRequest
