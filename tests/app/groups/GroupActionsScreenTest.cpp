/*
 * Drives a GroupConversation against a fake server through the actions of a group room, from
 * sending, pinning and archiving to threads and files. An action is started either by a call that
 * returns at once, such as send(), after which the test waits for busy() to end, or as a task such
 * as submitting(), which awaitTask() runs to its end. Results are read from the recorded requests,
 * from problem() and from the draft. The draft's key links the sending tests: it stays while the
 * message is unchanged and unconfirmed, and is renewed by an edit or a confirmed send.
 */
#include "tests/app/groups/GroupsFixture.h"
#include "tests/support/AwaitTask.h"

#include <QFile>
#include <QTemporaryDir>

namespace GroupActionsScreenTestLocal {

// The answer to a post names the room that the message landed in. Passing another room id builds
// the answer that send() must not accept as a confirmation.
QJsonObject sentAnswer(const QString& room = roomId)
{
    return {{u"message"_s, QJsonObject{{u"id"_s, messageId(9)}, {u"roomId"_s, room}}}};
}

// Each test starts after one completed refresh, so messages 1 and 2 are loaded and the room's
// permissions are known before the first action.
class GroupActionsScreenTest : public GroupsFixture
{
protected:
    GroupActionsScreenTest()
    {
        vudi.on("POST", base() + u"/messages"_s, FakeReply::json(200, sentAnswer()));
        awaitTask(conversation->refresh(false));
    }

    QList<FakeRequest> posts() const { return sent("POST", base() + u"/messages"_s); }

    // Filters by method because one path can serve several: the messages path takes both the page
    // reads and the posts.
    QList<FakeRequest> sent(const QByteArray& method, const QString& path) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest& request : vudi.requestsTo(path))
            if (request.method == method)
                found.append(request);
        return found;
    }

    // Searches from the newest request backwards, since the reload after a post adds GET requests
    // behind it. Returns an empty object if nothing was posted.
    QJsonObject lastPost() const
    {
        const QList<FakeRequest> sent = vudi.requests();
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->method == "POST")
                return body(*it);
        return {};
    }

    // The index is a position in the feed, not a seq: loaded(0) is message 1. It must lie within
    // the loaded messages.
    Record loaded(int index) const { return conversation->feed().messages().at(index); }

    // Member initializers run before the constructor body and after the base class, so the body
    // can already refresh this conversation and the fixture's server exists when it is made.
    std::unique_ptr<GroupConversation> conversation = makeConversation();
};

TEST_F(GroupActionsScreenTest, AConfirmedSendClearsTheComposerAndReloads)
{
    // The outer spaces and the newline are there on purpose: the body has to be sent exactly as
    // typed, without trimming.
    conversation->setText(u"  Ship it\n"_s);
    conversation->setReply(loaded(0));
    const QString key = conversation->draft().key();
    // Counted before the sends so that the check at the end can expect one page read for each of
    // the two, whatever was read earlier.
    const int pages = count("GET", base() + u"/messages"_s);
    awaitTask(conversation->submitting(conversation->draft().message()));
    EXPECT_EQ(lastPost(), (QJsonObject{{u"body"_s, u"  Ship it\n"_s},
                                       {u"requestKey"_s, key},
                                       {u"replyToId"_s, messageId(1)}}));
    // submitting() is the plain path; the composer's send() confirms the room.
    conversation->setText(u"Second"_s);
    // Switched off so that the later check can show that a confirmed send turns following on
    // again.
    conversation->setFollow(false);
    const QString second = conversation->draft().key();
    conversation->send();
    // The emptied text shows that the answer was accepted, but the reload may still be running.
    // The second wait lets it finish, so that the page count below is final.
    ASSERT_TRUE(waitUntil([&] { return conversation->draft().text().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !conversation->busy(); }));
    EXPECT_NE(conversation->draft().key(), second);
    EXPECT_FALSE(conversation->draft().reply());
    EXPECT_TRUE(conversation->follow());
    EXPECT_EQ(count("GET", base() + u"/messages"_s), pages + 2);
}

TEST_F(GroupActionsScreenTest, ASendTheServerPutInAnotherRoomKeepsEverything)
{
    // The request succeeds with 200, yet the message in the answer belongs to threadId instead of
    // roomId. The send therefore counts as unconfirmed: text and key stay for another try and no
    // page is reloaded.
    vudi.on("POST", base() + u"/messages"_s, FakeReply::json(200, sentAnswer(threadId)));
    conversation->setText(u"Hello"_s);
    const QString key = conversation->draft().key();
    const int pages = count("GET", base() + u"/messages"_s);
    conversation->send();
    // Both parts are needed: the recorded post shows that the send went out, and the end of busy()
    // that its answer has been dealt with.
    ASSERT_TRUE(waitUntil([&] { return !posts().isEmpty() && !conversation->busy(); }));
    EXPECT_EQ(conversation->problem(), u"Send was not confirmed."_s);
    // The failure of an action is reported as well as kept in problem().
    EXPECT_EQ(reported, QStringList{u"Send was not confirmed."_s});
    EXPECT_EQ(conversation->draft().text(), u"Hello"_s);
    EXPECT_EQ(conversation->draft().key(), key);
    EXPECT_EQ(count("GET", base() + u"/messages"_s), pages);
}

TEST_F(GroupActionsScreenTest, SendingAgainUnchangedReusesTheKeyAndAnEditRenewsIt)
{
    // After a 502 the sender cannot know whether the message was stored. Repeating it with the
    // same requestKey marks both posts as one request, while changed text is a different message
    // and needs its own key.
    vudi.on("POST", base() + u"/messages"_s, FakeReply::error(502, u"Bad gateway."_s, u"x"_s));
    conversation->setText(u"Hello"_s);
    conversation->send();
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 1 && !conversation->busy(); }));
    conversation->send();
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 2 && !conversation->busy(); }));
    conversation->setText(u"Hello!"_s);
    conversation->send();
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 3 && !conversation->busy(); }));
    const QList<FakeRequest> sent = posts();
    EXPECT_EQ(body(sent[0])[u"requestKey"_s], body(sent[1])[u"requestKey"_s]);
    EXPECT_NE(body(sent[1])[u"requestKey"_s], body(sent[2])[u"requestKey"_s]);
    EXPECT_EQ(conversation->draft().text(), u"Hello!"_s);
}

TEST_F(GroupActionsScreenTest, TheKeyChangesWithTheReplyAndTheFile)
{
    // Runs one change to the draft and expects another key after it. The trace names the step,
    // because the failing line is the same for each call.
    const auto renews = [&](const char* what, const std::function<void()>& change) {
        SCOPED_TRACE(what);
        const QString before = conversation->draft().key();
        change();
        EXPECT_NE(conversation->draft().key(), before);
    };
    renews("reply set", [&] { conversation->setReply(loaded(0)); });
    renews("reply removed", [&] { conversation->setReply(std::nullopt); });
    // No file was staged in this test, and the key is renewed all the same.
    renews("file removed", [&] { conversation->removeStaged(); });
    const QString before = conversation->draft().key();
    // Writing back the text that is already there is no edit. If it renewed the key, a retry of
    // the same message would look like a new one.
    conversation->setText(conversation->draft().text());
    EXPECT_EQ(conversation->draft().key(), before);
}

TEST_F(GroupActionsScreenTest, TheMessageLengthLimitIsSixteenThousandUnits)
{
    // The limit counts UTF-16 units, as QString does. The emoji takes two of them, so 15998 + 2 =
    // 16000 still passes, while 16001 letters are refused before a request is made. Text of spaces
    // alone is refused too when no file comes with it.
    const struct
    {
        const char* name;
        QString text;
        bool sent;
    } cases[] = {
        {"exactly 16000", QString(16000, u'a'), true},
        {"16000 units with a surrogate pair", QString(15998, u'a') + u"😀"_s, true},
        {"one more", QString(16001, u'a'), false},
        {"only spaces and no file", u"   "_s, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const qsizetype before = posts().size();
        // The message is built by hand instead of through the draft, so each row tests the check
        // inside submitting() and the fixed key does not matter.
        awaitTask(conversation->submitting(
            GroupAction::message(row.text, std::nullopt, std::nullopt, u"K"_s)));
        EXPECT_EQ(posts().size(), before + (row.sent ? 1 : 0));
        EXPECT_EQ(conversation->problem(),
                  row.sent ? std::nullopt
                           : std::optional(u"Check your message and posting permissions."_s));
    }
}

TEST_F(GroupActionsScreenTest, OfferedMessageActionsFollowTheRoomAndTheSender)
{
    using Actions = GroupConversation::MessageActions;
    // The room, the sender and the message decide together. A post by someone else loses edit and
    // remove. The agent post, with its thread and empty body, keeps just reply and pin. In a
    // thread no further thread can be started. A room that permits only pins loses reply and
    // startThread, but one's own post there can still be edited and removed.
    const struct
    {
        const char* name;
        QJsonObject room;
        QJsonObject message;
        Actions offered;
    } cases[] = {
        {"own post in a chat",
         roomFields(),
         messageFields(1),
         {true, true, true, false, true, true, true}},
        {"pinned post of someone else",
         roomFields(),
         messageFields(1, u"Hi"_s, {{u"senderId"_s, threadId}, {u"pinned"_s, true}}),
         {true, true, true, true, false, false, true}},
        {"agent post with a thread and no body",
         roomFields(),
         messageFields(1, u"x"_s,
                       {{u"senderKind"_s, u"agent"_s},
                        {u"body"_s, u""_s},
                        {u"thread"_s, QJsonObject{{u"id"_s, threadId}}}}),
         {true, false, true, false, false, false, false}},
        {"in a thread",
         roomFields({{u"kind"_s, u"thread"_s}}),
         messageFields(1),
         {true, false, true, false, true, true, true}},
        {"read-only room that allows pins",
         roomFields({{u"can"_s, QJsonObject{{u"pin"_s, true}}}}),
         messageFields(1),
         {false, false, true, false, true, true, true}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The room's kind and permissions are taken from the loaded room, so it is refreshed
        // before actions() is asked. The message is passed in directly and need not be in the
        // feed.
        answerRoom(row.room);
        awaitTask(conversation->refresh(false));
        const Actions offered = conversation->actions(Record(row.message));
        EXPECT_EQ(offered.reply, row.offered.reply);
        EXPECT_EQ(offered.startThread, row.offered.startThread);
        EXPECT_EQ(offered.pin, row.offered.pin);
        EXPECT_EQ(offered.pinned, row.offered.pinned);
        EXPECT_EQ(offered.edit, row.offered.edit);
        EXPECT_EQ(offered.remove, row.offered.remove);
        EXPECT_EQ(offered.share, row.offered.share);
    }
}

TEST_F(GroupActionsScreenTest, PinEditDeleteAndArchiveSendTheirRequestsAndReload)
{
    const QString one = u"/api/room-messages/"_s + messageId(1);
    vudi.on("PUT", one + u"/pin"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on("DELETE", one + u"/pin"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on("PATCH", one, FakeReply::json(200, QJsonObject{}));
    vudi.on("DELETE", one, FakeReply::json(200, QJsonObject{}));
    vudi.on("PATCH", base(), FakeReply::json(200, QJsonObject{}));

    // Made by hand because the fake page stays the same after the first pin, so a reload would
    // still show message 1 as not pinned.
    Record pinned(messageFields(1, u"x"_s, {{u"pinned"_s, true}}));
    // One action covers both directions: a record that is not pinned gives a PUT, a pinned one a
    // DELETE on the same path.
    awaitTask(conversation->submitting(GroupAction::pin(loaded(0))));
    awaitTask(conversation->submitting(GroupAction::pin(pinned)));
    conversation->startEdit(loaded(0));
    // Editing starts from the current body of the message, which saveEdit() then replaces.
    EXPECT_EQ(conversation->correction(), u"Message 1"_s);
    conversation->saveEdit(u"Fixed"_s);
    ASSERT_TRUE(waitUntil([&] { return writes().size() == 3 && !conversation->busy(); }));
    EXPECT_FALSE(conversation->editing());

    // Deleting and archiving ask first; dismissing sends nothing.
    conversation->askDelete(loaded(0));
    EXPECT_EQ(conversation->question(), u"Delete this group message for everyone?"_s);
    conversation->endConfirmation();
    EXPECT_FALSE(conversation->pending());
    conversation->askDelete(loaded(0));
    // pending() is filled by the ask call and emptied by endConfirmation(), so it may be
    // dereferenced only between the two.
    conversation->confirm(*conversation->pending());
    ASSERT_TRUE(waitUntil([&] { return writes().size() == 4 && !conversation->busy(); }));
    conversation->askArchive();
    EXPECT_EQ(conversation->question(), u"Archive group for all project members?"_s);
    conversation->confirm(*conversation->pending());
    ASSERT_TRUE(waitUntil([&] { return writes().size() == 5 && !conversation->busy(); }));

    EXPECT_EQ(writes(), (QStringList{u"PUT "_s + one + u"/pin"_s, u"DELETE "_s + one + u"/pin"_s,
                                     u"PATCH "_s + one, u"DELETE "_s + one, u"PATCH "_s + base()}));
    EXPECT_EQ(body(sent("PUT", one + u"/pin"_s).first()),
              (QJsonObject{{u"agentContext"_s, false}}));
    EXPECT_EQ(body(sent("PATCH", one).first()), (QJsonObject{{u"body"_s, u"Fixed"_s}}));
    EXPECT_EQ(body(sent("PATCH", base()).first()),
              (QJsonObject{{u"expectedRevision"_s, 3}, {u"archived"_s, true}}));
    // Each write is followed by one newest-page reload.
    EXPECT_EQ(count("GET", base() + u"/messages"_s), 1 + 5);
}

TEST_F(GroupActionsScreenTest, ANotificationLevelIsTakenFromTheAnswer)
{
    vudi.on("PATCH", base() + u"/prefs"_s,
            FakeReply::json(200, QJsonObject{{u"prefs"_s, QJsonObject{{u"level"_s, u"off"_s}}}}));
    conversation->chooseLevel(u"off"_s);
    // The first wait ends when the new level shows, the second when the action is over, so the
    // next choice does not start while this one is running.
    ASSERT_TRUE(waitUntil([&] { return conversation->level() == u"off"_s; }));
    ASSERT_TRUE(waitUntil([&] { return !conversation->busy(); }));
    // Choosing the level that is already set is not skipped: it sends a second PATCH.
    conversation->chooseLevel(u"off"_s);
    ASSERT_TRUE(waitUntil([&] { return writes().size() == 2 && !conversation->busy(); }));
    EXPECT_EQ(body(sent("PATCH", base() + u"/prefs"_s).last()),
              (QJsonObject{{u"level"_s, u"off"_s}}));
}

TEST_F(GroupActionsScreenTest, StartingAThreadOpensItsConversation)
{
    const QString path = u"/api/room-messages/"_s + messageId(2) + u"/thread"_s;
    vudi.on("POST", path,
            FakeReply::json(200, QJsonObject{{u"room"_s, QJsonObject{{u"id"_s, threadId}}}}));
    QStringList opened;
    // The signal carries the room id from the answer, since a thread is a room of its own.
    QObject::connect(conversation.get(), &GroupConversation::threadOpened,
                     [&opened](const QString& id) { opened.append(id); });
    // The count must stay the same: starting a thread does not reload the page of the room it
    // starts from.
    const int pages = count("GET", base() + u"/messages"_s);
    awaitTask(conversation->threading(loaded(1)));
    EXPECT_EQ(opened, QStringList{threadId});
    EXPECT_EQ(count("GET", base() + u"/messages"_s), pages);
}

TEST_F(GroupActionsScreenTest, AnAttachedFileIsReadThenStagedInTheRoom)
{
    QTemporaryDir folder;
    const QString small = folder.filePath(u"plan.txt"_s);
    {
        // The block ends the life of the QFile, which flushes and closes it before attaching()
        // reads the path.
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plan");
    }
    const QString large = folder.filePath(u"large.bin"_s);
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 32 MiB are 32 × 1024 × 1024 = 33,554,432 bytes, so this is one byte too many. resize()
        // sets the length without the test having to write the content.
        ASSERT_TRUE(file.resize(33'554'433));
    }
    const QJsonObject staged{{u"id"_s, threadId},
                             {u"roomId"_s, roomId},
                             {u"state"_s, u"staged"_s},
                             {u"uploaderId"_s, accountId},
                             {u"name"_s, u"plan.txt"_s}};
    vudi.on("POST", base() + u"/files"_s,
            FakeReply::json(200, QJsonObject{{u"files"_s, QJsonArray{staged}}}));

    // Both rows must fail before an upload, which the empty writes() after the loop confirms. A
    // folder is a valid path but not a file, and gets the same message as a file that is too
    // large.
    const struct
    {
        const char* name;
        QString path;
        std::optional<QString> problem;
    } refused[] = {
        {"larger than 32 MiB", large, u"Select one file up to 32 MB."_s},
        {"a folder", folder.path(), u"Select one file up to 32 MB."_s},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        awaitTask(conversation->attaching(row.path));
        EXPECT_EQ(conversation->problem(), row.problem);
    }
    EXPECT_TRUE(writes().isEmpty());

    // A staged file is part of the message, so it renews the key just as text or a reply does. It
    // also makes the draft sendable while the text is still empty.
    const QString key = conversation->draft().key();
    awaitTask(conversation->attaching(small));
    ASSERT_TRUE(conversation->draft().staged());
    EXPECT_EQ(conversation->draft().staged()->id(), threadId);
    EXPECT_NE(conversation->draft().key(), key);
    EXPECT_TRUE(conversation->draft().sendable());

    // A file and no text: sent with an empty body.
    awaitTask(conversation->submitting(conversation->draft().message()));
    EXPECT_EQ(lastPost()[u"body"_s], u""_s);
    EXPECT_EQ(lastPost()[u"fileIds"_s], (QJsonArray{threadId}));
}

TEST_F(GroupActionsScreenTest, AnAttachmentIsCheckedBeforeItsDownload)
{
    const QString path = u"/api/room-files/"_s + threadId;
    // The download is five bytes long, which is the length that the announced sizes 4 and 5 below
    // are measured against.
    vudi.on("GET", path, FakeReply::json(200, QByteArray("12345")));
    const auto file = [](QJsonValue size) {
        return Record(QJsonObject{{u"id"_s, threadId},
                                  {u"roomId"_s, roomId},
                                  {u"state"_s, u"ready"_s},
                                  {u"size"_s, size},
                                  {u"name"_s, u"reports/summary.pdf"_s}});
    };
    QList<std::pair<QByteArray, QString>> offered;
    QObject::connect(conversation.get(), &GroupConversation::exportReady,
                     [&offered](const QByteArray& bytes, const QString& name) {
                         offered.append({bytes, name});
                     });
    // The first two rows are refused on the announced size alone, without a request. With 4
    // announced, the five bytes are fetched but do not match, so they are not offered. With 5 they
    // match and exportReady is emitted.
    const struct
    {
        const char* name;
        Record file;
        std::optional<QString> problem;
    } cases[] = {
        {"one byte over 32 MiB", file(33'554'433), u"Select an available file up to 32 MB."_s},
        {"no size", file(QJsonValue()), u"Select an available file up to 32 MB."_s},
        {"another size than announced", file(4), u"The attachment size changed."_s},
        {"as announced", file(5), std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        awaitTask(conversation->saving(row.file));
        EXPECT_EQ(conversation->problem(), row.problem);
    }
    // Only the last two rows reach the server.
    EXPECT_EQ(vudi.requestsTo(path).size(), 2);
    EXPECT_EQ(vudi.requestsTo(path).first().query,
              (QMap<QString, QString>{{u"download"_s, u"1"_s}}));
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].first, QByteArray("12345"));
    // The folder part of reports/summary.pdf is dropped and just the file name is offered.
    EXPECT_EQ(offered[0].second, u"summary.pdf"_s);
    // One report for each of the three failing rows.
    EXPECT_EQ(reported.size(), 3);
}

} // namespace GroupActionsScreenTestLocal
