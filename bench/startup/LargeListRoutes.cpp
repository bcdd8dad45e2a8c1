/*
 * Registers the fake server's answers for the long lists: inbox, board, library, people and rooms.
 * Most replies are built once, at registration, and repeated unchanged; the library and the paged
 * room choose theirs from each request's query. Short lists shrink the lengths passed through the
 * length helper, but not the paged room's page size.
 */
#include "LargeListRoutes.h"

#include "LargeLists.h"
#include "tests/support/FakeVudi.h"

#include <memory>

namespace {

FakeReply answer(const QJsonObject& body)
{
    return FakeReply::json(200, body);
}

} // namespace

void serveLargeLists(FakeVudi& server, bool shortLists)
{
    using namespace LargeLists;
    const auto length = [shortLists](int full) {
        return shortLists ? shortList : full;
    };

    server.on("GET", u"/api/attention", answer(attention(length(inboxLength))));
    server.on("GET", u"/api/agent-tasks", answer(agentTasks(length(inboxLength))));

    server.on("GET", u"/api/rooms/status",
              answer({{QStringLiteral("enabled"), true}, {QStringLiteral("work"), true}}));
    const QString project = QStringLiteral("/api/projects/") + projectId();
    server.on("GET", QString(project + QStringLiteral("/work-items")),
              answer(board(length(boardLength))));
    server.on("GET", QString(project + QStringLiteral("/rooms")), answer(rooms()));

    // The root of "My files" and its folder answer on one path.
    const FakeReply root = answer(libraryRoot());
    const FakeReply files = answer(folder(length(folderLength)));
    // Both replies are captured by value, since the handler runs after this function has returned.
    // A missing or different parentId gets the root.
    server.on("GET", u"/api/library", [root, files](const FakeRequest& request) {
        return request.query.value(QStringLiteral("parentId")) == folderId() ? files : root;
    });

    server.on("GET", u"/api/admin/users", answer(people(length(peopleLength))));

    const QString room = QStringLiteral("/api/rooms/") + roomId();
    server.on("GET", room, answer(LargeLists::room()));
    server.on("GET", QString(room + QStringLiteral("/messages")),
              answer(messages(length(roomLength))));
    const QString paged = QStringLiteral("/api/rooms/") + pagedRoomId();
    server.on("GET", paged, answer(LargeLists::room(pagedRoomId())));
    // A live room: every read of its newest page finds one message more.
    auto newest = std::make_shared<int>(length(roomLength));
    server.on("GET", QString(paged + QStringLiteral("/messages")),
              [newest](const FakeRequest& request) {
                  const QString before = request.query.value(QStringLiteral("before"));
                  // With the count at 500, a request without "before" raises it to 501 and ends
                  // its page there; before=301 ends the page at 300 and leaves the count alone.
                  const int last = before.isEmpty() ? ++*newest : before.toInt() - 1;
                  // The + 1 makes the span from first to last cover pageLength numbers, both ends
                  // included.
                  return answer(messages(last - pageLength + 1, last, pagedRoomId()));
              });
    const FakeReply level = answer(
        {{QStringLiteral("prefs"), QJsonObject{{QStringLiteral("level"), QStringLiteral("all")}}}});
    server.on("GET", QString(room + QStringLiteral("/prefs")), level);
    server.on("GET", QString(paged + QStringLiteral("/prefs")), level);
}
