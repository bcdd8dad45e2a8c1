/*
 * Pins down the path, method, query and body of the requests for a room, and the refusal given for
 * a malformed room id. Each case pairs a label and a lambda with the Change or Refusal it should
 * yield, and expectCases runs the table. The room paths grow from base, while the status request
 * stands apart because it takes no room id.
 */
#include "client/actions/RoomRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace RoomRequestTestLocal {

using namespace Qt::StringLiterals;

const QString room = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
const QString base = u"/api/rooms/"_s + room;

Change withQuery(Change change, QueryItems query)
{
    change.query = std::move(query);
    return change;
}

TEST(RoomRequestTest, ReadsTheRoomItsPagesAndSettings)
{
    // The read marker uses 5000000000 because it is above 4294967295: a 32-bit integer anywhere on
    // its way into the body would change the number.
    expectCases({
        {"room", [] { return RoomRequest::room(room); }, get(base)},
        {"newest page", [] { return RoomRequest::messages(room); }, get(base + u"/messages"_s)},
        {"older page", [] { return RoomRequest::messages(room, 41); },
         withQuery(get(base + u"/messages"_s), {{u"before"_s, u"41"_s}})},
        {"preferences", [] { return RoomRequest::prefs(room); }, get(base + u"/prefs"_s)},
        {"agent", [] { return RoomRequest::agent(room); }, get(base + u"/agent"_s)},
        {"threads", [] { return RoomRequest::threads(room); }, get(base + u"/threads"_s)},
        {"status", [] { return RoomRequest::status(); }, get(u"/api/rooms/status"_s)},
        {"read marker", [] { return RoomRequest::read(room, 5000000000); },
         Change{base + u"/read"_s, u"PUT"_s, json(R"({"seq": 5000000000})"), {}}},
    });
}

TEST(RoomRequestTest, RefusesARoomIdThatIsNotAUuid)
{
    const Refusal unavailable{u"Group unavailable."_s};
    // The last id starts with a valid UUID, so checking only a prefix would let it through.
    for (const QString& id : {QString(), u"general"_s, u"../rooms"_s, room + u"/x"_s}) {
        SCOPED_TRACE(id.toStdString());
        expectCases({
            {"room", [id] { return RoomRequest::room(id); }, unavailable},
            {"page", [id] { return RoomRequest::messages(id, 3); }, unavailable},
            {"preferences", [id] { return RoomRequest::prefs(id); }, unavailable},
            {"agent", [id] { return RoomRequest::agent(id); }, unavailable},
            {"threads", [id] { return RoomRequest::threads(id); }, unavailable},
            {"read marker", [id] { return RoomRequest::read(id, 1); }, unavailable},
        });
    }
}

} // namespace RoomRequestTestLocal
