/*
 * Checks what becomes of a prompt that was posted with an uncertain outcome when the device can no
 * longer be reached. The tests post a prompt, take the device offline and send again, which puts
 * the chat id and the prompt's key into waiting() without a new request. From there a session
 * event, resumeVoda() or a chat list refresh resumes the delivery, and the tests look at the posts
 * recorded for the chat. The remaining cases empty the map without a post: an edited draft, a
 * removed chat and a retired workspace.
 */
#include "tests/app/delivery/DeliveryFixture.h"

namespace {

class HeldPromptsTest : public DeliveryFixture
{
protected:
    HeldPromptsTest()
    {
        PartWrites::setChats(*workspace, {Record(sessionChat(QStringLiteral("c1"))),
                                          Record(sessionChat(QStringLiteral("c2")))});
        driveable();
    }

    // A prompt of the chat whose delivery is uncertain and whose session then went offline,
    // so that the next attempt finds it out of reach.
    QString holdPrompt(const QString& chat)
    {
        // The device state is left alone here. A test calls computerOnline(false) afterwards,
        // because the first post has to go out before there is anything to hold.
        workspace->drafts().typeMessage(QStringLiteral("Hello ") + chat, listed(chat), 0);
        // A 200 answer with ok set to false does not confirm the prompt, so the draft keeps its
        // key and a later send repeats the same prompt.
        answerPrompts(FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), false}}), chat);
        sendNow(chat);
        // This key is what waiting() stores for the chat and what the repeated post carries as
        // clientId.
        return keyOf(chat);
    }

    void computerOnline(bool online) { PartWrites::setDevices(*workspace, {device(online)}); }

    void sendAgain(const QString& chat) { sendNow(chat); }
};

TEST_F(HeldPromptsTest, AnUnreachableSessionHoldsTheDeliveryUntilControlReturns)
{
    const QString key = holdPrompt(QStringLiteral("c1"));
    computerOnline(false);
    sendAgain(QStringLiteral("c1"));

    EXPECT_EQ(workspace->delivery().waiting(),
              (QMap<QString, QString>{{QStringLiteral("c1"), key}}));
    // Still the one post from holdPrompt(): the second attempt is held before it makes a request,
    // and it counts neither as sending nor as an error.
    EXPECT_EQ(prompts(QStringLiteral("c1")).size(), 1);
    EXPECT_TRUE(workspace->delivery().sending().isEmpty());
    EXPECT_FALSE(workspace->alerts().error().has_value());

    answerPrompts(FakeReply::json(200, okAnswer()), QStringLiteral("c1"));
    computerOnline(true);
    // Setting the device online resumes nothing by itself, as c1 shows in
    // ResumingOneChatLeavesTheOthersHeld. The session's online event does.
    workspace->openChat().receive(
        Record(QJsonObject{{QStringLiteral("type"), QStringLiteral("voda.session.updated")},
                           {QStringLiteral("chatId"), QStringLiteral("c1")},
                           {QStringLiteral("connection"), QStringLiteral("online")}}));
    EXPECT_TRUE(workspace->delivery().waiting().isEmpty());
    // The entry leaves waiting() at once, but the request arrives later through the event loop,
    // hence the wait.
    ASSERT_TRUE(waitUntil([&] { return prompts(QStringLiteral("c1")).size() == 2; }));
    ASSERT_TRUE(settled());

    // Equal bodies include the clientId, so the repeat is the same prompt and not a second one.
    EXPECT_EQ(prompts(QStringLiteral("c1")).last().body,
              prompts(QStringLiteral("c1")).first().body);
    EXPECT_FALSE(workspace->drafts().entries().contains(QStringLiteral("c1")));
}

TEST_F(HeldPromptsTest, ADraftNeverPostedIsNotHeld)
{
    // Typed but not posted before the device goes offline, so no delivery is in doubt and nothing
    // needs holding.
    type(QStringLiteral("c1"), QStringLiteral("Hello"));
    computerOnline(false);
    sendAgain(QStringLiteral("c1"));
    EXPECT_TRUE(workspace->delivery().waiting().isEmpty());
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(HeldPromptsTest, ResumingOneChatLeavesTheOthersHeld)
{
    const QString first = holdPrompt(QStringLiteral("c1"));
    const QString second = holdPrompt(QStringLiteral("c2"));
    computerOnline(false);
    sendAgain(QStringLiteral("c1"));
    sendAgain(QStringLiteral("c2"));
    ASSERT_EQ(workspace->delivery().waiting().size(), 2);

    computerOnline(true);
    // A chat id limits the resumption to that chat's entry.
    workspace->delivery().resumeVoda(QStringLiteral("c2"));

    EXPECT_EQ(workspace->delivery().waiting(),
              (QMap<QString, QString>{{QStringLiteral("c1"), first}}));
    ASSERT_TRUE(waitUntil([&] { return prompts(QStringLiteral("c2")).size() == 2; }));
    EXPECT_EQ(prompts(QStringLiteral("c2")).last().json().value(QStringLiteral("clientId")),
              second);
    EXPECT_EQ(prompts(QStringLiteral("c1")).size(), 1);
}

TEST_F(HeldPromptsTest, AnUnlistedChatStaysHeldUntilItIsListed)
{
    const QString key = holdPrompt(QStringLiteral("c1"));
    computerOnline(false);
    sendAgain(QStringLiteral("c1"));
    computerOnline(true);
    // Copied before the list is cut down to c2, so that the same records can be put back below.
    const QList<Record> chats = workspace->chatList().chats();
    PartWrites::setChats(*workspace, {chats.last()});

    // The device is online again, so the missing list entry is what keeps the prompt back. The
    // entry must survive this call for the next one to send it.
    workspace->delivery().resumeVoda();
    EXPECT_EQ(workspace->delivery().waiting().value(QStringLiteral("c1")), key);

    PartWrites::setChats(*workspace, chats);
    workspace->delivery().resumeVoda();
    EXPECT_TRUE(workspace->delivery().waiting().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return prompts(QStringLiteral("c1")).size() == 2; }));
}

TEST_F(HeldPromptsTest, AnEditedDraftIsDroppedAtResumption)
{
    holdPrompt(QStringLiteral("c1"));
    computerOnline(false);
    sendAgain(QStringLiteral("c1"));
    workspace->drafts().typeMessage(QStringLiteral("Something else"), listed(), 0);
    computerOnline(true);

    workspace->delivery().resumeVoda();
    EXPECT_TRUE(workspace->delivery().waiting().isEmpty());
    // A wrongly started send would reach the server later, so the count is read only after the
    // loop has run and the work has settled.
    QCoreApplication::processEvents();
    ASSERT_TRUE(settled());
    EXPECT_EQ(prompts(QStringLiteral("c1")).size(), 1);
}

TEST_F(HeldPromptsTest, RemovingTheChatOrSigningOutForgetsIt)
{
    holdPrompt(QStringLiteral("c1"));
    holdPrompt(QStringLiteral("c2"));
    computerOnline(false);
    sendAgain(QStringLiteral("c1"));
    sendAgain(QStringLiteral("c2"));

    workspace->remove(QStringLiteral("c1"));
    EXPECT_EQ(workspace->delivery().waiting().keys(), QStringList{QStringLiteral("c2")});
    workspace->retire();
    EXPECT_TRUE(workspace->delivery().waiting().isEmpty());
}

TEST_F(HeldPromptsTest, ARefreshResumesHeldPrompts)
{
    const QString key = holdPrompt(QStringLiteral("c1"));
    computerOnline(false);
    sendAgain(QStringLiteral("c1"));
    ASSERT_EQ(workspace->delivery().waiting().value(QStringLiteral("c1")), key);

    // The answers list c1 and report the device online. The test does not call
    // computerOnline(true), so the prompt goes out on what the refresh loads.
    const QJsonArray chats{sessionChat(QStringLiteral("c1")), sessionChat(QStringLiteral("c2"))};
    vudi.on("GET", "/api/chats",
            FakeReply::json(200, QJsonObject{{QStringLiteral("chats"), chats}}));
    vudi.on("GET", "/api/projects", FakeReply::json(200, QJsonObject{}));
    vudi.on("GET", "/api/models", FakeReply::json(200, QJsonObject{}));
    vudi.on("GET", "/api/voda/status",
            FakeReply::json(200, QJsonObject{{QStringLiteral("enabled"), true}}));
    vudi.on("GET", "/api/voda/devices",
            FakeReply::json(
                200, QJsonObject{{QStringLiteral("devices"), QJsonArray{device(true).fields()}}}));
    vudi.on("GET", "/api/voda/workspaces",
            FakeReply::json(
                200, QJsonObject{{QStringLiteral("workspaces"),
                                  QJsonArray{workspace->chatList().folders().first().fields()}}}));
    vudi.on("GET", "/api/voda/models", FakeReply::json(200, QJsonObject{}));
    answerPrompts(FakeReply::json(200, okAnswer()), QStringLiteral("c1"));

    awaitTask(workspace->chatList().refresh());

    EXPECT_TRUE(workspace->delivery().waiting().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return prompts(QStringLiteral("c1")).size() == 2; }));
    EXPECT_EQ(prompts(QStringLiteral("c1")).last().body,
              prompts(QStringLiteral("c1")).first().body);
}

} // namespace
