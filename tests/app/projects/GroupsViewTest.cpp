/*
 * Checks the group chat page of a project: loading its rooms, switching to archived ones, unread
 * badges and creating a room. A load first asks whether group chats are enabled and requests the
 * rooms only after a yes; a failure at either step empties the list and leaves a problem. Creation
 * posts the typed fields together with a key, and on success clears the fields, loads the rooms
 * again and announces the new one. The fake server's replies can be swapped or held back between
 * steps, which is how the tests control what each load sees.
 */
#include "app/projects/GroupsView.h"
#include "tests/app/projects/ProjectsFixture.h"
#include "tests/support/AsRead.h"

#include <QJsonDocument>
#include <QSet>

namespace GroupsViewTestLocal {

QJsonObject roomFields(const QString& id, const QString& title)
{
    return {{u"id"_s, id}, {u"title"_s, title}};
}

const QString roomsPath = u"/api/projects/"_s + projectId + u"/rooms"_s;

class GroupsViewTest : public ProjectsFixture
{
protected:
    // Building `view` sends no request by itself, so registering the default replies here, after
    // the member exists, is early enough. Tests override them by registering the same path again.
    GroupsViewTest()
    {
        answerStatus(true);
        answerRooms({roomFields(roomId, u"General"_s)});
    }

    void answerStatus(bool enabled)
    {
        vudi.on("GET", u"/api/rooms/status"_s,
                FakeReply::json(200, QJsonObject{{u"enabled"_s, enabled}}));
    }

    // Kept apart from `answerRooms()` so that a test can take the reply without registering it,
    // for instance to hold it back.
    static FakeReply roomsReply(const QList<QJsonObject>& rooms)
    {
        QJsonArray array;
        for (const QJsonObject& room : rooms)
            array.append(room);
        return FakeReply::json(200, QJsonObject{{u"rooms"_s, array}});
    }

    void answerRooms(const QList<QJsonObject>& rooms)
    {
        vudi.on("GET", roomsPath, roomsReply(rooms));
    }

    // Creation posts to the same path, so the method has to be checked. The result is in sending
    // order, "0" for open rooms and "1" for archived ones.
    QStringList archivedQueries() const
    {
        QStringList sent;
        for (const FakeRequest& request : vudi.requestsTo(roomsPath))
            if (request.method == "GET")
                sent.append(request.query.value(u"archived"_s));
        return sent;
    }

    GroupsView view{request(), Record({{u"id"_s, projectId}, {u"name"_s, u"Garden"_s}})};
};

TEST_F(GroupsViewTest, AskesWhetherGroupChatsWorkBeforeListingTheOpenRooms)
{
    awaitTask(view.load());
    ASSERT_EQ(vudi.requests().size(), 2);
    EXPECT_EQ(vudi.requests().at(0).path, u"/api/rooms/status"_s);
    EXPECT_EQ(archivedQueries(), QStringList{u"0"_s});
    ASSERT_EQ(view.rooms().size(), 1);
    EXPECT_EQ(view.problem(), std::nullopt);
    EXPECT_TRUE(view.showsCreation());
}

TEST_F(GroupsViewTest, AFailedOrDisabledAvailabilityEmptiesTheListWithoutAskingForRooms)
{
    // A reply without the flag counts as disabled, while a failed request shows the server's own
    // message.
    const struct
    {
        const char* name;
        FakeReply status;
        QString problem;
    } cases[] = {
        {"disabled", FakeReply::json(200, QJsonObject{{u"enabled"_s, false}}),
         u"Group chats aren’t enabled for this account."_s},
        {"no flag", FakeReply::json(200, QJsonObject{}),
         u"Group chats aren’t enabled for this account."_s},
        {"failed", FakeReply::error(500, u"Down"_s, u"down"_s), u"Down"_s},
    };
    // Fills the list first; otherwise the cases below could not tell an emptied list from one that
    // was never loaded.
    awaitTask(view.load());
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        vudi.on("GET", u"/api/rooms/status"_s, entry.status);
        // Taken before the load, because earlier loads have already asked for rooms and only the
        // difference matters.
        const qsizetype asked = vudi.requestsTo(roomsPath).size();
        awaitTask(view.load());
        EXPECT_EQ(vudi.requestsTo(roomsPath).size(), asked);
        EXPECT_TRUE(view.rooms().isEmpty());
        EXPECT_EQ(view.problem(), entry.problem);
        // The problem is shown in place of the hint for an empty list, so an unavailable feature
        // does not look like a project without rooms.
        EXPECT_FALSE(view.showsEmpty());
        EXPECT_FALSE(view.showsCreation());
    }
    // A problem must not stick: the next good load clears it and fills the list again.
    answerStatus(true);
    awaitTask(view.load());
    EXPECT_EQ(view.problem(), std::nullopt);
    EXPECT_EQ(view.rooms().size(), 1);
}

TEST_F(GroupsViewTest, AFailedRoomsLoadEmptiesTheList)
{
    awaitTask(view.load());
    vudi.on("GET", roomsPath, FakeReply::error(403, u"Not a member."_s, u"forbidden"_s));
    awaitTask(view.load());
    EXPECT_TRUE(view.rooms().isEmpty());
    EXPECT_EQ(view.problem(), u"Not a member."_s);
}

TEST_F(GroupsViewTest, ShowingArchivedRoomsAsksForThemAndHidesTheCreation)
{
    awaitTask(view.load());
    // The setter starts a load of its own and returns no task to await, so the test waits for the
    // second rooms request to show up.
    view.setArchived(true);
    ASSERT_TRUE(waitUntil([&] { return archivedQueries().size() == 2; }));
    EXPECT_FALSE(view.showsCreation());
    view.setArchived(false);
    ASSERT_TRUE(waitUntil([&] { return archivedQueries().size() == 3; }));
    EXPECT_EQ(archivedQueries(), (QStringList{u"0"_s, u"1"_s, u"0"_s}));
    EXPECT_TRUE(view.showsCreation());
}

TEST_F(GroupsViewTest, OnlyTheNewestLoadFillsTheList)
{
    // The first load's rooms and its failure both arrive after the newer load has ended.
    const struct
    {
        const char* name;
        FakeReply overtaken;
    } cases[] = {
        {"rooms", roomsReply({roomFields(otherRoomId, u"Old"_s)})},
        {"failure", FakeReply::error(500, u"Down"_s, u"down"_s)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The older load is stopped at its rooms request, past the status check, so that it is
        // overtaken in its last step.
        vudi.on("GET", roomsPath, entry.overtaken.held());
        view.reload();
        // Without this wait the new reply below could be registered before the older load has
        // asked, and both loads would get the same rooms.
        ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
        answerRooms({roomFields(roomId, u"Archived"_s)});
        awaitTask(view.load());
        vudi.releaseAll();
        // The late reply should change nothing, so there is no condition to wait for. Running the
        // event loop several times gives a wrong overwrite the chance to happen before the checks.
        for (int round = 0; round < 20; ++round)
            QCoreApplication::processEvents();
        ASSERT_EQ(view.rooms().size(), 1);
        EXPECT_EQ(view.rooms().at(0).text(u"title"_s), u"Archived"_s);
        EXPECT_EQ(view.problem(), std::nullopt);
    }
}

TEST_F(GroupsViewTest, TheUnreadBadgeIsOnlyForAWholeNumberOfAtLeastOne)
{
    // The value must be a JSON number: `true` and the string "4" give no badge, nor do null, 2.5,
    // zero and negatives. Large counts are not shortened, so 120 reads "120 unread".
    const struct
    {
        QJsonValue unread;
        QString shown;
    } cases[] = {{QJsonValue(), QString()}, {0, QString()},        {-2, QString()},
                 {3, u"3 unread"_s},        {2.5, QString()},      {true, QString()},
                 {u"4"_s, QString()},       {120, u"120 unread"_s}};
    for (const auto& entry : cases) {
        QJsonObject room{{u"id"_s, roomId}};
        if (!entry.unread.isUndefined())
            room.insert(u"unread"_s, entry.unread);
        EXPECT_EQ(GroupsView::unreadText(Record(room)), entry.shown)
            << QJsonDocument(room).toJson().toStdString();
    }
}

TEST_F(GroupsViewTest, CreationNeedsATitleBeyondWhiteSpaceAndAsksWithTheTitleAsTyped)
{
    const struct
    {
        QString title;
        bool enabled;
    } cases[] = {{QString(), false}, {u" \t"_s, false}, {u"\n \n"_s, false}, {u" Trips "_s, true}};
    for (const auto& entry : cases) {
        view.setTitle(entry.title);
        EXPECT_EQ(view.canCreate(), entry.enabled) << entry.title.toStdString();
    }
    // The last case left " Trips " in the view. White space is trimmed only to decide whether
    // creation is allowed, so the question keeps the spaces.
    EXPECT_EQ(asRead(view.question()), u"Create “ Trips ” for members of Garden?"_s);
}

TEST_F(GroupsViewTest, EveryEditRenewsTheKeyAndAFailedCreationKeepsFieldsAndKey)
{
    // Three different keys are expected: the initial one, one after the title and one after the
    // topic. Setting the same topic again is no edit and keeps the third.
    QStringList keys{view.key()};
    view.setTitle(u" Trips "_s);
    keys.append(view.key());
    view.setTopic(u"Summer"_s);
    keys.append(view.key());
    view.setTopic(u"Summer"_s);
    EXPECT_EQ(view.key(), keys.last());
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 3);

    // A success reply without a room id is treated like a refusal, since there is no room to open.
    const struct
    {
        const char* name;
        FakeReply answer;
        QString problem;
    } cases[] = {
        {"refused", FakeReply::error(409, u"Title taken."_s, u"conflict"_s), u"Title taken."_s},
        {"no room id",
         FakeReply::json(200, QJsonObject{{u"room"_s, QJsonObject{{u"title"_s, u"Trips"_s}}}}),
         u"Creation could not be verified."_s},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        vudi.on("POST", roomsPath, entry.answer);
        awaitTask(view.create());
        EXPECT_EQ(view.problem(), entry.problem);
        EXPECT_FALSE(view.busy());
        EXPECT_EQ(view.title(), u" Trips "_s);
        EXPECT_EQ(view.topic(), u"Summer"_s);
        EXPECT_EQ(view.key(), keys.last());
    }
    // Two requests in total also means that a failed creation does not reload the rooms. Both
    // attempts carry the same key because nothing was edited in between.
    const QList<FakeRequest> posts = vudi.requestsTo(roomsPath);
    ASSERT_EQ(posts.size(), 2);
    for (const FakeRequest& post : posts)
        EXPECT_EQ(post.json(), (QJsonObject{{u"title"_s, u" Trips "_s},
                                            {u"topic"_s, u"Summer"_s},
                                            {u"requestKey"_s, keys.last()}}));
}

TEST_F(GroupsViewTest, ACreatedRoomClearsTheFieldsReloadsAndOpens)
{
    // The room list changes only once the POST arrives, so seeing two rooms afterwards proves that
    // the load ran after the creation.
    vudi.on("POST", roomsPath, [this](const FakeRequest&) {
        answerRooms({roomFields(roomId, u"General"_s), roomFields(otherRoomId, u"Trips"_s)});
        return FakeReply::json(200, QJsonObject{{u"room"_s, roomFields(otherRoomId, u"Trips"_s)}});
    });
    QStringList opened;
    QObject::connect(&view, &GroupsView::opened, [&](const QString& room) { opened.append(room); });
    view.setTitle(u"Trips"_s);
    // Read before `create()`, because clearing the fields after a success renews the key.
    const QString typedKey = view.key();
    awaitTask(view.create());

    const QJsonObject sent = vudi.requestsTo(roomsPath).at(0).json();
    EXPECT_EQ(sent,
              (QJsonObject{
                  {u"title"_s, u"Trips"_s}, {u"topic"_s, QString()}, {u"requestKey"_s, typedKey}}));
    EXPECT_EQ(view.title(), QString());
    EXPECT_NE(view.key(), typedKey);
    EXPECT_EQ(view.rooms().size(), 2);
    EXPECT_EQ(opened, QStringList{otherRoomId});
    EXPECT_FALSE(view.busy());
}

} // namespace GroupsViewTestLocal
