/*
 * Tests RoomSettings without widgets, through the requests it sends and the state it keeps. A load
 * reads the room, its prefs, the agent status and then, where the room shows them, the agent and
 * the threads. A write that succeeds is followed by a fresh load, except for a delete, which
 * dismisses the screen. The tests therefore note how many GETs were made before an action and
 * compare afterwards.
 */
#include "app/groups/RoomSettings.h"
#include "tests/app/groups/GroupsFixture.h"
#include "tests/support/AwaitTask.h"

namespace RoomSettingsTestLocal {

// A room whose details, deletion and pause the account may change. This can object replaces the
// one in roomFields, and extra is applied last so a case can override any field, such as kind.
QJsonObject settingsRoom(QJsonObject extra = {})
{
    QJsonObject can{{u"rename"_s, true}, {u"delete"_s, true}, {u"brakeOff"_s, true}};
    QJsonObject fields = roomFields({{u"can"_s, can}});
    for (auto it = extra.begin(); it != extra.end(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

// Answers the whole load and the writes, so that a test has to set up only the reply that differs.
class RoomSettingsTest : public GroupsFixture
{
protected:
    RoomSettingsTest()
    {
        answerRoom(settingsRoom());
        answerStatus(true);
        // The agent has revision 7 where the room has 3, so a request that carried the wrong one
        // of the two would be noticed.
        vudi.on("GET", base() + u"/agent"_s,
                FakeReply::json(200, QJsonObject{{u"mode"_s, u""_s},
                                                 {u"effectiveMode"_s, u"suggest"_s},
                                                 {u"revision"_s, 7},
                                                 {u"can"_s, QJsonObject{{u"configure"_s, true}}}}));
        vudi.on("GET", base() + u"/threads"_s,
                FakeReply::json(200, QJsonObject{{u"threads"_s,
                                                  QJsonArray{QJsonObject{{u"id"_s, threadId},
                                                                         {u"replyCount"_s, 3}}}}}));
        // Registers every pairing of three methods and four paths, 12 in all, with an empty
        // object. Any of these writes succeeds, and the checks look at which one was sent.
        for (const QByteArray method : {"PATCH", "PUT", "DELETE"})
            for (const QString& path :
                 {base(), base() + u"/prefs"_s, base() + u"/agent"_s, base() + u"/brake"_s})
                vudi.on(method, path, FakeReply::json(200, QJsonObject{}));
    }

    void answerStatus(bool work)
    {
        vudi.on("GET", u"/api/rooms/status"_s,
                FakeReply::json(200, QJsonObject{{u"work"_s, work}}));
    }

    // Runs the load to its end before returning, even if it fails. The GETs it makes are already
    // in reads(), so a count taken afterwards covers only what follows.
    std::unique_ptr<RoomSettings> loadedSettings()
    {
        auto made = std::make_unique<RoomSettings>(request());
        awaitTask(made->load());
        return made;
    }

    // Paths of the GETs in the order the server received them, which is what shows the order of a
    // load.
    QStringList reads() const
    {
        QStringList shown;
        for (const FakeRequest& request : vudi.requests())
            if (request.method == "GET")
                shown.append(request.path);
        return shown;
    }

    // Searches from the newest request back. If nothing was written it returns a default request,
    // whose method and path match no expected write.
    FakeRequest lastWrite() const
    {
        const QList<FakeRequest> all = vudi.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->method != "GET")
                return *it;
        return {};
    }
};

// The agent is read only when the status says that agents work, and a thread asks for neither
// agent nor threads. The status itself is read in each case, even for a thread.
TEST_F(RoomSettingsTest, LoadsInOrderAndSkipsWhatTheRoomDoesNotShow)
{
    const QString status = u"/api/rooms/status"_s;
    const struct
    {
        const char* name;
        QJsonObject room;
        bool work;
        QStringList reads;
    } cases[] = {
        {"chat with working agents",
         settingsRoom(),
         true,
         {base(), base() + u"/prefs"_s, status, base() + u"/agent"_s, base() + u"/threads"_s}},
        {"chat without",
         settingsRoom(),
         false,
         {base(), base() + u"/prefs"_s, status, base() + u"/threads"_s}},
        {"thread",
         settingsRoom({{u"kind"_s, u"thread"_s}}),
         true,
         {base(), base() + u"/prefs"_s, status}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Requests pile up over the cases, so each one compares only the reads made after this
        // point.
        const qsizetype before = reads().size();
        answerRoom(row.room);
        answerStatus(row.work);
        auto settings = loadedSettings();
        EXPECT_EQ(reads().mid(before), row.reads);
        // The name is compared with a std::string because comparing two char pointers would
        // compare addresses. A thread doesn't show the agent even though its status answer says
        // that agents work.
        EXPECT_EQ(settings->showsAgent(), row.work && row.name != std::string("thread"));
        EXPECT_FALSE(settings->activity().problem());
    }
}

TEST_F(RoomSettingsTest, TheFirstFailureEndsTheLoadAndKeepsWhatArrived)
{
    // Prefs come second in the load. The room has arrived by then and is kept, while the status,
    // which would come next, is not asked for.
    vudi.on("GET", base() + u"/prefs"_s, FakeReply::error(500, u"Try later."_s, u"x"_s));
    auto settings = loadedSettings();
    EXPECT_EQ(settings->activity().problem(), u"Try later."_s);
    EXPECT_EQ(settings->room().id(), roomId);
    EXPECT_EQ(settings->name(), u"design-review"_s);
    EXPECT_FALSE(reads().contains(u"/api/rooms/status"_s));

    // The server now answers with a room of another project than the one in the request. The load
    // refuses it and keeps the room from before, so the title "other" does not appear.
    answerRoom(settingsRoom({{u"projectId"_s, threadId}, {u"title"_s, u"other"_s}}));
    awaitTask(settings->load());
    EXPECT_EQ(settings->activity().problem(), u"Group unavailable."_s);
    EXPECT_EQ(settings->room().text(u"title"_s), u"design-review"_s);
}

// Only fields that differ from the loaded room are sent, with the room's revision as
// expectedRevision. The name is put in slug form first, so "Design Review 2" goes out as
// design-review-2, and a topic of 600 characters is cut to 500.
TEST_F(RoomSettingsTest, SavesOnlyTheChangedDetailsInSlugForm)
{
    const struct
    {
        const char* name;
        QString typedName;
        QString typedTopic;
        QJsonObject sent;
    } cases[] = {
        {"name only",
         u"Design Review 2"_s,
         u"Weekly design decisions"_s,
         {{u"title"_s, u"design-review-2"_s}, {u"expectedRevision"_s, 3}}},
        {"topic only, cut to 500",
         u"design-review"_s,
         QString(600, u't'),
         {{u"topic"_s, QString(500, u't')}, {u"expectedRevision"_s, 3}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto settings = loadedSettings();
        EXPECT_FALSE(settings->detailsChanged());
        settings->setName(row.typedName);
        settings->setTopic(row.typedTopic);
        EXPECT_TRUE(settings->detailsChanged());
        const qsizetype before = reads().size();
        settings->saveDetails();
        // saveDetails returns before the work is done. Busy ends after the reload too, so both the
        // write and the fresh values can be checked from here on.
        ASSERT_TRUE(waitUntil([&] { return !settings->activity().busy(); }));
        EXPECT_EQ(lastWrite().path, base());
        EXPECT_EQ(body(lastWrite()), row.sent);
        // Reloaded: the fields show the server's values again.
        EXPECT_EQ(reads().mid(before).first(), base());
        EXPECT_EQ(settings->name(), u"design-review"_s);
    }

    auto settings = loadedSettings();
    // Counts requests of every kind, so the comparison below rules out a reload as well as a
    // write.
    const qsizetype writes = vudi.requests().size();
    settings->setName(u"!!!"_s);
    // No usable character is left of "!!!", so the change is refused before anything is sent. The
    // typed name stays in the field, where the person can correct it.
    awaitTask(settings->change(RoomChange::details(settings->name(), std::nullopt)));
    EXPECT_EQ(settings->activity().problem(), u"Use lower-case letters, digits, - or _."_s);
    EXPECT_EQ(vudi.requests().size(), writes);
    EXPECT_EQ(settings->name(), u"!!!"_s);
}

TEST_F(RoomSettingsTest, EachControlSendsItsRequestThenReloads)
{
    // Each row pairs a control with the one request it must send. Choosing the project default
    // sends mode as JSON null, which differs from leaving the key out, and both mode rows carry
    // the agent's revision 7. Pause and resume share a path and differ only in the value of on.
    const struct
    {
        const char* name;
        std::function<void(RoomSettings&)> act;
        QByteArray method;
        QString path;
        QJsonObject sent;
    } cases[] = {
        {"notification level",
         [](RoomSettings& s) { s.chooseLevel(u"mentions"_s); },
         "PATCH",
         base() + u"/prefs"_s,
         {{u"level"_s, u"mentions"_s}}},
        {"project default mode",
         [](RoomSettings& s) { s.chooseMode(QString()); },
         "PATCH",
         base() + u"/agent"_s,
         {{u"mode"_s, QJsonValue()}, {u"expectedRevision"_s, 7}}},
        {"a mode",
         [](RoomSettings& s) { s.chooseMode(u"answer"_s); },
         "PATCH",
         base() + u"/agent"_s,
         {{u"mode"_s, u"answer"_s}, {u"expectedRevision"_s, 7}}},
        {"pause",
         [](RoomSettings& s) { s.pause(true); },
         "PUT",
         base() + u"/brake"_s,
         {{u"on"_s, true}}},
        {"resume",
         [](RoomSettings& s) { s.pause(false); },
         "PUT",
         base() + u"/brake"_s,
         {{u"on"_s, false}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto settings = loadedSettings();
        const qsizetype before = reads().size();
        row.act(*settings);
        // Waits through the write and the reload that follows it, as each of these actions only
        // starts the work.
        ASSERT_TRUE(waitUntil([&] { return !settings->activity().busy(); }));
        EXPECT_FALSE(settings->activity().problem());
        EXPECT_EQ(lastWrite().method, row.method);
        EXPECT_EQ(lastWrite().path, row.path);
        EXPECT_EQ(body(lastWrite()), row.sent);
        // A full reload of a chat with working agents is five GETs: room, prefs, status, agent and
        // threads. A sixth would mean that something was loaded twice.
        EXPECT_EQ(reads().size(), before + 5);
    }
}

TEST_F(RoomSettingsTest, DeletingNeedsTheExactTitleAndClosesWithoutReload)
{
    // Spaces and tabs around the title are ignored, but case counts and a line break is not
    // stripped, so "Design-review" and a title followed by a newline both leave deleting off.
    const struct
    {
        QString typed;
        bool enabled;
    } typed[] = {
        {u"design-review"_s, true},
        {u" \tdesign-review\t "_s, true},
        {u"Design-review"_s, false},
        {u"design-review\n"_s, false},
        {u""_s, false},
    };
    auto settings = loadedSettings();
    for (const auto& row : typed) {
        SCOPED_TRACE(row.typed.toStdString());
        settings->setConfirm(row.typed);
        EXPECT_EQ(settings->deleteEnabled(), row.enabled);
    }
    EXPECT_EQ(settings->deleteQuestion(), u"Delete #design-review?"_s);

    int dismissed = 0;
    // Counts the signal that tells the screen to close, which has to come once for one delete.
    QObject::connect(settings.get(), &RoomSettings::dismissed, [&] { ++dismissed; });
    // Typed with spaces around it, to show that the trimmed title is what goes out as confirm.
    settings->setConfirm(u" design-review "_s);
    const qsizetype before = reads().size();
    settings->remove();
    ASSERT_TRUE(waitUntil([&] { return !settings->activity().busy(); }));
    EXPECT_EQ(lastWrite().method, "DELETE");
    EXPECT_EQ(body(lastWrite()), (QJsonObject{{u"confirm"_s, u"design-review"_s}}));
    EXPECT_EQ(dismissed, 1);
    // The deleted room is not read again; a GET for it would have nothing to show.
    EXPECT_EQ(reads().size(), before);

    // A thread needs no typed title, so deleting is on right after the load, and the question
    // names no title either.
    answerRoom(settingsRoom({{u"kind"_s, u"thread"_s}}));
    auto thread = loadedSettings();
    EXPECT_TRUE(thread->deleteEnabled());
    EXPECT_EQ(thread->title(), u"Thread settings"_s);
    EXPECT_EQ(thread->deleteQuestion(), u"Delete this thread?"_s);
    thread->remove();
    ASSERT_TRUE(waitUntil([&] { return !thread->activity().busy(); }));
    EXPECT_EQ(body(lastWrite()), (QJsonObject{{u"confirm"_s, u""_s}}));

    // A refused delete stays on the screen.
    vudi.on("DELETE", base(), FakeReply::error(409, u"Not now."_s, u"x"_s));
    thread->remove();
    ASSERT_TRUE(waitUntil([&] { return !thread->activity().busy(); }));
    EXPECT_EQ(thread->activity().problem(), u"Not now."_s);
    EXPECT_EQ(dismissed, 1);
}

// While one action runs, a second is dropped and not queued: it isn't sent even after the first
// has finished.
TEST_F(RoomSettingsTest, ASecondActionWhileBusyIsIgnored)
{
    auto settings = loadedSettings();
    // The reply is held back by the server, which keeps the settings busy for as long as the test
    // needs.
    vudi.on("PUT", base() + u"/brake"_s, FakeReply::json(200, QJsonObject{}).held());
    settings->pause(true);
    // Waits until the server has the pause request in hand, so the next call surely falls within
    // the busy time.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    settings->chooseLevel(u"off"_s);
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !settings->activity().busy(); }));
    // Counted after busy has ended, so a choice that had merely been put off would show up here.
    EXPECT_EQ(count("PATCH", base() + u"/prefs"_s), 0);
    EXPECT_EQ(count("PUT", base() + u"/brake"_s), 1);
}

TEST_F(RoomSettingsTest, LabelsModesAndThreads)
{
    // A mode that isn't known, or differs in case like "Answer", is labelled "Off".
    const struct
    {
        QString mode;
        QString label;
    } modes[] = {{u"off"_s, u"Off"_s},
                 {u"mention"_s, u"When tagged"_s},
                 {u"suggest"_s, u"Suggest first"_s},
                 {u"answer"_s, u"Participate"_s},
                 {u""_s, u"Off"_s},
                 {u"Answer"_s, u"Off"_s}};
    for (const auto& row : modes)
        EXPECT_EQ(RoomSettings::label(row.mode), row.label) << row.mode.toStdString();

    // The unread part appears only for a count above zero, and a missing replyCount reads as 0.
    // The word stays plural for a single reply.
    const struct
    {
        QJsonObject thread;
        QString caption;
    } threads[] = {
        {{{u"replyCount"_s, 3}, {u"unread"_s, 2}}, u"3 replies · 2 unread"_s},
        {{{u"replyCount"_s, 1}}, u"1 replies"_s},
        {{{u"unread"_s, 0}}, u"0 replies"_s},
    };
    for (const auto& row : threads)
        EXPECT_EQ(RoomSettings::threadCaption(Record(row.thread)), row.caption);
}

} // namespace RoomSettingsTestLocal
