/*
 * Checks what GroupAction makes of a room record and an account id: a request for the room or one
 * of its messages, or a refusal. An action holds the user's input, and change then tests it
 * against the room's permissions and the state of the message or file. Many rows break several
 * rules at once and expect one certain refusal, which pins down the order of the checks as well as
 * the checks themselves. The JSON constants are shared by the tests and differ from one another in
 * the few keys that matter.
 */
#include "client/actions/GroupAction.h"
#include "tests/client/ChangeMatchers.h"

#include <QJsonArray>
#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace GroupActionTestLocal {

namespace {

const QString account = QStringLiteral("acc-1");
const QString roomPath = QStringLiteral("/api/rooms/6ba7b810-9dad-11d1-80b4-00c04fd430c8");
// This path names no room, so a message that belongs elsewhere has to be caught by its roomId
// before the request is built.
const QString messagePath =
    QStringLiteral("/api/room-messages/00000000-0000-4000-8000-000000000001");

const Refusal chooseGroup{QStringLiteral("Choose a group chat.")};
const Refusal newMessage{QStringLiteral("Start a new message.")};
const Refusal badText{QStringLiteral("Check your message and posting permissions.")};
const Refusal unavailable{QStringLiteral("This message is unavailable.")};
const Refusal attachAgain{QStringLiteral("Attach the file again in this group.")};
const Refusal notYours{QStringLiteral("You can only change your own posts.")};
const Refusal noPins{QStringLiteral("You cannot change pins here.")};
const Refusal badLevel{QStringLiteral("Choose a notification level.")};
const Refusal reloadGroup{QStringLiteral("Reload this group and check permissions.")};

// Grants every permission that the actions ask for, and carries the revision that archiving sends
// back.
const char* const room = R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "revision": 7,
                             "can": {"post": true, "pin": true, "archive": true}})";
// None of these permissions is the JSON value true: post is text, pin is a number and archive is
// missing. All of them have to be read as denied. The revision is good, so it cannot be the cause
// of a refusal.
const char* const readOnlyRoom = R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                     "revision": 7, "can": {"post": "true", "pin": 1}})";

// The plain good case: a post by a person whose senderId is the test account, in the test room and
// not deleted.
const char* const mine = R"({"id": "00000000-0000-4000-8000-000000000001",
                             "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "seq": 1,
                             "senderKind": "person", "senderId": "acc-1"})";
// Having a file is what allows the text of this post to be edited down to nothing.
const char* const mineWithFile = R"({"id": "00000000-0000-4000-8000-000000000001",
                                     "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                     "senderKind": "person", "senderId": "acc-1",
                                     "files": [{"id": "f"}]})";
const char* const mineDeleted = R"({"id": "00000000-0000-4000-8000-000000000001",
                                    "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                    "senderKind": "person", "senderId": "acc-1",
                                    "deletedAt": "2025-01-01T00:00:00Z"})";
// The roomId differs from the test room in its first digit only, so it is a well-formed id of
// another room.
const char* const mineElsewhere = R"({"id": "00000000-0000-4000-8000-000000000001",
                                      "roomId": "7ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                      "senderKind": "person", "senderId": "acc-1"})";
const char* const mineBadId = R"({"id": "message-1",
                                  "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                  "senderKind": "person", "senderId": "acc-1"})";
// Carries pinned as well, so the pin test uses it as the message that gets unpinned.
const char* const theirs = R"({"id": "00000000-0000-4000-8000-000000000001",
                               "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                               "senderKind": "person", "senderId": "acc-2", "pinned": true})";
// Breaks two rules at once. Editing or deleting it reports the wrong owner, while replying to it
// or pinning it reports that it is unavailable.
const char* const theirsDeleted = R"({"id": "00000000-0000-4000-8000-000000000001",
                                      "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                      "senderKind": "person", "senderId": "acc-2",
                                      "deletedAt": "2025-01-01T00:00:00Z"})";
// The sender's id equals the account, but the sender is an agent. The id alone must not make a
// post one's own.
const char* const agentWithMyId = R"({"id": "00000000-0000-4000-8000-000000000001",
                                      "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                      "senderKind": "agent", "senderId": "acc-1"})";
// A service message can be neither answered nor pinned, and editing it is refused as not being
// one's own post even though the sender's id matches.
const char* const service = R"({"id": "00000000-0000-4000-8000-000000000001",
                                "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                "senderKind": "service", "senderId": "acc-1"})";

// A file that may be attached: its id is a UUID, it belongs to the test room, it is still staged
// and the test account uploaded it. The rows change one of these at a time.
const char* const staged = R"({"id": "00000000-0000-4000-8000-0000000000f1",
                               "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                               "state": "staged", "uploaderId": "acc-1"})";

// Room and account have good defaults, so a row names them only when they are what it tests.
// Everything is captured by copy because the callable runs later.
auto act(GroupAction action, const char* roomJson = room, QString who = account)
{
    return [=] {
        return action.change(record(roomJson), who);
    };
}

// The default key is the requestKey that posted expects, so the two have to change together.
auto say(QString text, std::optional<Record> reply = {}, std::optional<Record> file = {},
         const char* roomJson = room, QString key = QStringLiteral("K-1"))
{
    return act(
        GroupAction::message(std::move(text), std::move(reply), std::move(file), std::move(key)),
        roomJson);
}

// A file record like `staged` with one key changed.
Record stagedWith(const char* key, const char* value)
{
    return record(staged).merging({{QLatin1String(key), QString::fromUtf8(value)}});
}

Change posted(const QString& text, const QJsonObject& extra = {})
{
    QJsonObject body{{QStringLiteral("body"), text},
                     {QStringLiteral("requestKey"), QStringLiteral("K-1")}};
    // insert replaces a value that is already there, so an extra named body or requestKey would
    // win over the ones above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    return post(roomPath + QStringLiteral("/messages"), body);
}

Change patch(const QString& path, const QJsonObject& body)
{
    return Change{path, QStringLiteral("PATCH"), body, {}};
}

// The missing optional stands for no body at all, which is not the same as an empty JSON object.
Change bodiless(const QString& method, const QString& path)
{
    return Change{path, method, std::nullopt, {}};
}

TEST(GroupActionTest, EveryActionNeedsARoomAndAnAccount)
{
    // The empty message key and the level "x" would be refused on their own account. Expecting
    // chooseGroup for them too shows that room and account are checked before an action's own
    // input. The id has to be a UUID as a whole, so one with "/x" after it is refused.
    for (const GroupAction& action :
         {GroupAction::message(QStringLiteral("hi"), std::nullopt, std::nullopt, QString()),
          GroupAction::edit(record(mine), QStringLiteral("hi")), GroupAction::remove(record(mine)),
          GroupAction::pin(record(mine)), GroupAction::notifications(QStringLiteral("x")),
          GroupAction::archive()}) {
        expectCases({
            {"no room id", act(action, R"({"can": {"post": true}})"), chooseGroup},
            {"room id that is not a UUID", act(action, R"({"id": "room-1"})"), chooseGroup},
            {"room id with a path in it",
             act(action, R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8/x"})"), chooseGroup},
            {"no account", act(action, room, QString()), chooseGroup},
        });
    }
}

TEST(GroupActionTest, PostsTheTextAsTypedWithItsReplyAndFile)
{
    // One character to the reader, but a surrogate pair in a QString, so it adds two to the
    // length.
    const QString emoji = QStringLiteral("\U0001F600");
    const QJsonObject reply{
        {QStringLiteral("replyToId"), QStringLiteral("00000000-0000-4000-8000-000000000001")}};
    const QJsonObject file{{QStringLiteral("fileIds"),
                            QJsonArray{QStringLiteral("00000000-0000-4000-8000-0000000000f1")}}};
    // The rows fix the order of the checks: request key, then permission and text, then the reply,
    // then the file. The length is counted in UTF-16 units before any trimming: 15,999 letters and
    // an emoji make 16,001 and are refused, as are 16,000 letters and a space. A blank text passes
    // only with a file, and even then it is sent as typed.
    expectCases({
        {"an empty key is refused before anything else",
         say(QStringLiteral(" "), record(service), std::nullopt, readOnlyRoom, QString()),
         newMessage},
        {"text kept untrimmed", say(QStringLiteral("  hi \n")), posted(QStringLiteral("  hi \n"))},
        {"no post permission", say(QStringLiteral("hi"), std::nullopt, std::nullopt, readOnlyRoom),
         badText},
        {"a blank text alone", say(QStringLiteral(" \n\t")), badText},
        {"an empty text alone", say(QString()), badText},
        {"16,000 UTF-16 units", say(QString(16000, QLatin1Char('a'))),
         posted(QString(16000, QLatin1Char('a')))},
        {"16,001 UTF-16 units", say(QString(16001, QLatin1Char('a'))), badText},
        {"an emoji counts as two units", say(QString(15999, QLatin1Char('a')) + emoji), badText},
        {"surrounding spaces count too",
         say(QString(16000, QLatin1Char('a')) + QStringLiteral(" ")), badText},
        {"the text is checked before the reply", say(QStringLiteral(" "), record(service)),
         badText},
        {"a reply", say(QStringLiteral("yes"), record(mine)), posted(QStringLiteral("yes"), reply)},
        {"a reply to another person's post", say(QStringLiteral("yes"), record(theirs)),
         posted(QStringLiteral("yes"), reply)},
        {"a reply to another room's message", say(QStringLiteral("yes"), record(mineElsewhere)),
         unavailable},
        {"a reply without a UUID", say(QStringLiteral("yes"), record(mineBadId)), unavailable},
        {"a reply to a deleted message", say(QStringLiteral("yes"), record(theirsDeleted)),
         unavailable},
        {"a reply to a service message", say(QStringLiteral("yes"), record(service)), unavailable},
        {"the reply is checked before the file",
         say(QStringLiteral("yes"), record(service), stagedWith("state", "posted")), unavailable},
        {"a file with a blank text", say(QStringLiteral("  "), std::nullopt, record(staged)),
         posted(QStringLiteral("  "), file)},
        {"a file with an empty text", say(QString(), std::nullopt, record(staged)),
         posted(QString(), file)},
        {"a file and a reply", say(QStringLiteral("see"), record(mine), record(staged)),
         posted(QStringLiteral("see"),
                [&] {
                    // Starts from a copy of the reply's object, so the row expects replyToId and
                    // fileIds in one body.
                    QJsonObject both = reply;
                    both.insert(QStringLiteral("fileIds"), file.value(QStringLiteral("fileIds")));
                    return both;
                }())},
        {"a file still needs the post permission",
         say(QStringLiteral("x"), std::nullopt, record(staged), readOnlyRoom), badText},
        {"a file of another room",
         say(QStringLiteral("x"), std::nullopt,
             stagedWith("roomId", "7ba7b810-9dad-11d1-80b4-00c04fd430c8")),
         attachAgain},
        {"a file without a UUID",
         say(QStringLiteral("x"), std::nullopt, stagedWith("id", "file-1")), attachAgain},
        {"a file posted already",
         say(QStringLiteral("x"), std::nullopt, stagedWith("state", "posted")), attachAgain},
        {"a file of another uploader",
         say(QStringLiteral("x"), std::nullopt, stagedWith("uploaderId", "acc-2")), attachAgain},
    });
}

TEST(GroupActionTest, EditsAndDeletesOnlyOwnPostsThatAreStillThere)
{
    // Edits take a room as well, because changing a text needs the post permission there. Deletion
    // is tried only in the room that grants everything.
    const auto edit = [](const char* message, QString text, const char* roomJson = room) {
        return act(GroupAction::edit(record(message), std::move(text)), roomJson);
    };
    const auto remove = [](const char* message) {
        return act(GroupAction::remove(record(message)));
    };
    // Ownership is checked first, then whether the message can still be changed, and the text
    // last. That is why another person's deleted post gives notYours, while one's own deleted post
    // gives unavailable even with an empty text. A blank text is refused for a plain post but
    // accepted for one with files, and the length limit holds for both.
    expectCases({
        {"edit, sent as typed", edit(mine, QStringLiteral(" new\n")),
         patch(messagePath, json(R"({"body": " new\n"})"))},
        {"edit another person's post", edit(theirs, QStringLiteral("x")), notYours},
        {"edit another person's deleted post", edit(theirsDeleted, QStringLiteral("x")), notYours},
        {"edit an agent's post under my id", edit(agentWithMyId, QStringLiteral("x")), notYours},
        {"edit a service message", edit(service, QStringLiteral("x")), notYours},
        {"edit my deleted post", edit(mineDeleted, QStringLiteral("x")), unavailable},
        {"edit my post of another room", edit(mineElsewhere, QStringLiteral("x")), unavailable},
        {"edit my post without a UUID", edit(mineBadId, QStringLiteral("x")), unavailable},
        {"the message is checked before the text", edit(mineDeleted, QString()), unavailable},
        {"edit to a blank text", edit(mine, QStringLiteral("  ")), badText},
        {"edit a post with files to an empty text", edit(mineWithFile, QString()),
         patch(messagePath, json(R"({"body": ""})"))},
        {"edit without the post permission", edit(mine, QStringLiteral("x"), readOnlyRoom),
         badText},
        {"edit to 16,001 units", edit(mineWithFile, QString(16001, QLatin1Char('a'))), badText},
        {"delete", remove(mine), bodiless(QStringLiteral("DELETE"), messagePath)},
        {"delete another person's post", remove(theirs), notYours},
        {"delete another person's deleted post", remove(theirsDeleted), notYours},
        {"delete my deleted post", remove(mineDeleted), unavailable},
        {"delete my post of another room", remove(mineElsewhere), unavailable},
    });
}

TEST(GroupActionTest, PinsAndUnpinsMessagesOfTheRoom)
{
    // One action serves both directions, and the message's pinned value picks between them.
    const auto pin = [](const char* message, const char* roomJson = room) {
        return act(GroupAction::pin(record(message)), roomJson);
    };
    const QString pinPath = messagePath + QStringLiteral("/pin");
    // Pinning sends a body with agentContext false, whereas unpinning is a DELETE on the same path
    // without a body.
    const Change pinned{pinPath, QStringLiteral("PUT"), json(R"({"agentContext": false})"), {}};
    // Only the JSON value true in pinned leads to unpinning. A missing value, false and the text
    // "true" all pin. The permission is checked before the message, so a service message in the
    // read-only room gives noPins and not unavailable.
    expectCases({
        {"pin another person's post", pin(mine), pinned},
        {"unpin a pinned post", pin(theirs), bodiless(QStringLiteral("DELETE"), pinPath)},
        {"pinned as text pins", pin(R"({"id": "00000000-0000-4000-8000-000000000001",
                 "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "pinned": "true"})"),
         pinned},
        {"pinned false pins", pin(R"({"id": "00000000-0000-4000-8000-000000000001",
                 "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "pinned": false})"),
         pinned},
        {"no pin permission comes first", pin(service, readOnlyRoom), noPins},
        {"a service message", pin(service), unavailable},
        {"a deleted message", pin(theirsDeleted), unavailable},
        {"a message of another room", pin(mineElsewhere), unavailable},
    });
}

TEST(GroupActionTest, SetsTheNotificationLevelAndArchives)
{
    const auto level = [](const char* value) {
        return act(GroupAction::notifications(QString::fromUtf8(value)));
    };
    const auto archive = [](const char* roomJson) {
        return act(GroupAction::archive(), roomJson);
    };
    // The level goes to a path of its own below the room, while archiving patches the room itself.
    const QString prefs = roomPath + QStringLiteral("/prefs");
    // Levels are matched exactly, so "All" and "mention" are refused. Archiving toggles: a room
    // with archivedAt is sent archived false, one without it is sent true. The revision goes along
    // as expectedRevision and has to be a number, so a missing one or the text "7" is refused
    // rather than replaced by a default.
    expectCases({
        {"off", level("off"), patch(prefs, json(R"({"level": "off"})"))},
        {"mentions", level("mentions"), patch(prefs, json(R"({"level": "mentions"})"))},
        {"all", level("all"), patch(prefs, json(R"({"level": "all"})"))},
        {"mention (singular)", level("mention"), badLevel},
        {"All", level("All"), badLevel},
        {"no level", level(""), badLevel},
        {"archive", archive(room),
         patch(roomPath, json(R"({"expectedRevision": 7, "archived": true})"))},
        {"unarchive an archived room",
         archive(R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "revision": 7,
                     "archivedAt": "2025-01-01T00:00:00Z", "can": {"archive": true}})"),
         patch(roomPath, json(R"({"expectedRevision": 7, "archived": false})"))},
        {"no archive permission", archive(readOnlyRoom), reloadGroup},
        {"no revision",
         archive(R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "can": {"archive": true}})"),
         reloadGroup},
        {"revision as text",
         archive(R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "revision": "7",
                     "can": {"archive": true}})"),
         reloadGroup},
    });
}

} // namespace

} // namespace GroupActionTestLocal
