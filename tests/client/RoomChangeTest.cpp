#include "client/actions/RoomChange.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

const QString roomPath = QStringLiteral("/api/rooms/6ba7b810-9dad-11d1-80b4-00c04fd430c8");

const Refusal unavailable{QStringLiteral("Group unavailable.")};
const Refusal badName{QStringLiteral("Use lower-case letters, digits, - or _.")};
const Refusal nothing{QStringLiteral("Nothing changed.")};
const Refusal cannotChange{
    QStringLiteral("Only the chat's creator or the project owner can change this.")};
const Refusal cannotDelete{
    QStringLiteral("Only the chat's creator or the project owner can delete it.")};
const Refusal mismatch{QStringLiteral("The name did not match: nothing was deleted.")};
const Refusal cannotConfigure{
    QStringLiteral("Only the project owner or the chat's creator can change the agent.")};
const Refusal badMode{QStringLiteral("Choose a mode.")};
const Refusal cannotResume{
    QStringLiteral("The person who paused, the chat's creator or the owner can resume.")};
const Refusal cannotRestore{QStringLiteral("Only the project owner can restore it.")};
const Refusal noThread{
    QStringLiteral("Threads start on a message in a group chat you can post in.")};

const char* const room = R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "kind": "chat",
                             "title": "general", "revision": 3,
                             "can": {"post": true, "rename": true, "archive": true,
                                     "delete": true, "restore": true, "brakeOff": true}})";
const char* const bareRoom = R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                 "title": "general", "revision": 3,
                                 "can": {"post": "true", "rename": 1, "archive": "yes"}})";
const char* const unrevisedRoom = R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                                      "revision": "3", "can": {"rename": true, "archive": true}})";
const char* const thread = R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "kind": "thread",
                               "title": "thread of general", "revision": 3,
                               "can": {"post": true, "delete": true}})";
const char* const agent = R"({"revision": 11, "can": {"configure": true}})";

auto act(RoomChange change, const char* roomJson = room, const char* agentJson = agent)
{
    return [=] {
        return change.change(record(roomJson), record(agentJson));
    };
}

auto details(std::optional<QString> name, std::optional<QString> topic, const char* roomJson = room)
{
    return act(RoomChange::details(std::move(name), std::move(topic)), roomJson);
}

Change patch(const QString& path, const QJsonObject& body)
{
    return Change{path, QStringLiteral("PATCH"), body, {}};
}

TEST(RoomChangeTest, SlugMakesARoomName)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Design Review"), QStringLiteral("design-review")},
        {QStringLiteral("  Launch Plan: Q3!! "), QStringLiteral("launch-plan-q3")},
        {QStringLiteral("Team_Alpha"), QStringLiteral("team_alpha")},
        {QStringLiteral("--hello--world--"), QStringLiteral("hello-world")},
        {QStringLiteral("__x"), QStringLiteral("x")},
        {QStringLiteral("-_-x"), QStringLiteral("x")},
        {QStringLiteral("x__"), QStringLiteral("x__")},
        {QStringLiteral("caf\u00E9"), QStringLiteral("caf")},
        // An accent written as its own mark is still one character.
        {QStringLiteral("cafe\u0301 bar"), QStringLiteral("caf-bar")},
        {QStringLiteral("\u00C4rger"), QStringLiteral("rger")},
        {QStringLiteral("a\tb\r\nc"), QStringLiteral("a-b-c")},
        {QStringLiteral("!!! ???"), QString()},
        {QStringLiteral("   "), QString()},
        {QString(100, QLatin1Char('a')), QString(80, QLatin1Char('a'))},
        {QString(79, QLatin1Char('a')) + QStringLiteral(" b"), QString(79, QLatin1Char('a'))},
        {QStringLiteral("--") + QString(85, QLatin1Char('b')), QString(80, QLatin1Char('b'))},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(RoomChange::slug(name), expected) << name.toStdString();
}

TEST(RoomChangeTest, OffersTheAgentModesInOrder)
{
    QStringList offered;
    for (const RoomChange::Mode& mode : RoomChange::modes())
        offered.append(mode.value + QLatin1Char('=') + mode.title);
    EXPECT_EQ(offered,
              QStringList({QStringLiteral("off=Off"), QStringLiteral("mention=When tagged"),
                           QStringLiteral("suggest=Suggest first"),
                           QStringLiteral("answer=Participate")}));
}

TEST(RoomChangeTest, EveryRoomChangeButAThreadNeedsTheRoomsId)
{
    for (const RoomChange& change :
         {RoomChange::details(QStringLiteral("a"), std::nullopt), RoomChange::archived(true),
          RoomChange::remove(QStringLiteral("general")), RoomChange::mode(std::nullopt),
          RoomChange::pause(true), RoomChange::follow(true), RoomChange::restore()}) {
        expectCases({
            {"no id", act(change, R"({"title": "general", "revision": 3})"), unavailable},
            {"id that is not a UUID", act(change, R"({"id": "general", "revision": 3})"),
             unavailable},
        });
    }
}

TEST(RoomChangeTest, RenamesAndSetsTheTopic)
{
    const QString emoji = QStringLiteral("\U0001F44D\U0001F3FD");
    expectCases({
        {"a name of symbols only", details(QStringLiteral("!!!"), QStringLiteral("t")), badName},
        {"the name is checked before the permission", details(QStringLiteral("???"), {}, bareRoom),
         badName},
        {"nothing given", details({}, {}), nothing},
        {"nothing given without the permission", details({}, {}, bareRoom), nothing},
        {"no rename permission", details(QStringLiteral("x"), {}, bareRoom), cannotChange},
        {"no whole-number revision", details(QStringLiteral("x"), {}, unrevisedRoom), cannotChange},
        {"a name", details(QStringLiteral(" Design Review "), {}),
         patch(roomPath, json(R"({"title": "design-review", "expectedRevision": 3})"))},
        {"a topic only", details({}, QStringLiteral("Plans")),
         patch(roomPath, json(R"({"topic": "Plans", "expectedRevision": 3})"))},
        {"both", details(QStringLiteral("plans"), QStringLiteral("Q3")),
         patch(roomPath, json(R"({"title": "plans", "topic": "Q3", "expectedRevision": 3})"))},
        {"a topic of spaces is sent as spaces", details({}, QStringLiteral("   ")),
         patch(roomPath, json(R"({"topic": "   ", "expectedRevision": 3})"))},
        {"an empty topic clears it", details({}, QString()),
         patch(roomPath, json(R"({"topic": "", "expectedRevision": 3})"))},
        {"a topic of 600 characters keeps 500", details({}, QString(600, QLatin1Char('t'))),
         patch(roomPath, QJsonObject{{QStringLiteral("topic"), QString(500, QLatin1Char('t'))},
                                     {QStringLiteral("expectedRevision"), 3}})},
        {"the topic is cut between characters",
         details({}, QString(499, QLatin1Char('t')) + emoji + QStringLiteral("tt")),
         patch(roomPath,
               QJsonObject{{QStringLiteral("topic"), QString(499, QLatin1Char('t')) + emoji},
                           {QStringLiteral("expectedRevision"), 3}})},
    });
}

TEST(RoomChangeTest, ArchivesDeletesAndRestores)
{
    const auto remove = [](const char* typed, const char* roomJson = room) {
        return act(RoomChange::remove(QString::fromUtf8(typed)), roomJson);
    };
    const auto removed = [](const char* confirm) {
        return Change{roomPath,
                      QStringLiteral("DELETE"),
                      QJsonObject{{QStringLiteral("confirm"), QString::fromUtf8(confirm)}},
                      {}};
    };
    expectCases({
        {"archive", act(RoomChange::archived(true)),
         patch(roomPath, json(R"({"archived": true, "expectedRevision": 3})"))},
        {"unarchive", act(RoomChange::archived(false)),
         patch(roomPath, json(R"({"archived": false, "expectedRevision": 3})"))},
        {"archive without the permission", act(RoomChange::archived(true), bareRoom), cannotChange},
        {"archive without a whole-number revision", act(RoomChange::archived(true), unrevisedRoom),
         cannotChange},
        {"delete with the exact name", remove("general"), removed("general")},
        {"delete with spaces and tabs around the name", remove(" \tgeneral "), removed("general")},
        {"delete with the name in another case", remove("General"), mismatch},
        {"delete with a line break after the name", remove("general\n"), mismatch},
        {"delete with nothing typed", remove(""), mismatch},
        {"delete without the permission comes first", remove("wrong", bareRoom), cannotDelete},
        {"a thread needs no confirmation", remove("anything", thread), removed("")},
        {"a thread still needs the permission",
         remove("", R"({"id": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "kind": "thread"})"),
         cannotDelete},
        {"restore", act(RoomChange::restore()),
         Change{roomPath + QStringLiteral("/restore"), QStringLiteral("POST"), std::nullopt, {}}},
        {"restore without the permission", act(RoomChange::restore(), bareRoom), cannotRestore},
    });
}

TEST(RoomChangeTest, SetsTheAgentsModeTheBrakeAndFollowing)
{
    const auto mode = [](std::optional<QString> value, const char* agentJson = agent) {
        return act(RoomChange::mode(std::move(value)), room, agentJson);
    };
    const QString agentPath = roomPath + QStringLiteral("/agent");
    const auto brake = [](bool on) {
        return Change{roomPath + QStringLiteral("/brake"),
                      QStringLiteral("PUT"),
                      QJsonObject{{QStringLiteral("on"), on}},
                      {}};
    };
    expectCases({
        {"a mode", mode(QStringLiteral("suggest")),
         patch(agentPath, json(R"({"expectedRevision": 11, "mode": "suggest"})"))},
        {"no mode goes back to the project's", mode(std::nullopt),
         patch(agentPath, json(R"({"expectedRevision": 11, "mode": null})"))},
        {"mentions is not a mode", mode(QStringLiteral("mentions")), badMode},
        {"a mode's title is not a mode", mode(QStringLiteral("Off")), badMode},
        {"no configure permission comes first",
         mode(QStringLiteral("mentions"), R"({"revision": 11})"), cannotConfigure},
        {"configure as text",
         mode(QStringLiteral("off"), R"({"revision": 11, "can": {"configure": "true"}})"),
         cannotConfigure},
        {"no agent revision", mode(QStringLiteral("off"), R"({"can": {"configure": true}})"),
         cannotConfigure},
        {"a fractional agent revision",
         mode(QStringLiteral("off"), R"({"revision": 1.5, "can": {"configure": true}})"),
         cannotConfigure},
        {"pause needs no permission", act(RoomChange::pause(true), bareRoom), brake(true)},
        {"resume", act(RoomChange::pause(false)), brake(false)},
        {"resume without the permission", act(RoomChange::pause(false), bareRoom), cannotResume},
        {"follow", act(RoomChange::follow(true), bareRoom),
         patch(roomPath + QStringLiteral("/prefs"), json(R"({"followed": true})"))},
        {"unfollow", act(RoomChange::follow(false), bareRoom),
         patch(roomPath + QStringLiteral("/prefs"), json(R"({"followed": false})"))},
    });
}

TEST(RoomChangeTest, StartsAThreadOnAMessageOfARoomThePersonPostsIn)
{
    const auto start = [](const char* message, const char* roomJson = room) {
        return act(RoomChange::thread(record(message)), roomJson);
    };
    const Change started{
        QStringLiteral("/api/room-messages/00000000-0000-4000-8000-000000000001/thread"),
        QStringLiteral("POST"),
        std::nullopt,
        {}};
    const char* const message = R"({"id": "00000000-0000-4000-8000-000000000001",
                                    "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8"})";
    expectCases({
        {"a message of the room", start(message), started},
        {"a message of another room", start(R"({"id": "00000000-0000-4000-8000-000000000001",
                   "roomId": "7ba7b810-9dad-11d1-80b4-00c04fd430c8"})"),
         noThread},
        {"a message without a UUID",
         start(R"({"id": "m-1", "roomId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8"})"), noThread},
        {"inside a thread", start(message, thread), noThread},
        {"without the post permission", start(message, bareRoom), noThread},
        {"the room's own id is not checked",
         start(R"({"id": "00000000-0000-4000-8000-000000000001", "roomId": "general"})",
               R"({"id": "general", "can": {"post": true}})"),
         started},
    });
}

} // namespace
