/*
 * Checks what a task page works out from a loaded task, its links and the workspace's chats: which
 * chat belongs to it, whether control can be taken or given back, which guidance rows it offers
 * and when it keeps a consent card. Most tests are tables whose rows each register an answer, load
 * a new page and compare its getters. The chats must be in the workspace and the answers
 * registered before the load. The last two tests go on to act on the page and load it again.
 */
#include "app/tasks/ConsentCard.h"
#include "app/tasks/TaskPage.h"
#include "app/tasks/TaskWords.h"
#include "tests/app/tasks/TasksFixture.h"

namespace TaskLookupsTestLocal {

// The fixture puts the first two chats into the workspace. The third stays out of it, for links
// that point to a chat the app does not know.
const QString firstChat = u"a1a1a1a1-0000-4000-8000-000000000001"_s;
const QString secondChat = u"a1a1a1a1-0000-4000-8000-000000000002"_s;
const QString missingChat = u"a1a1a1a1-0000-4000-8000-000000000009"_s;

// The defaults make a link that counts: a dispatch with no state. A case names a state or purpose
// when that should rule the link out.
QJsonObject link(const QString& kind, const QString& chat, const QString& state = {},
                 const QString& purpose = u"dispatch"_s)
{
    return {{u"purpose"_s, purpose}, {u"kind"_s, kind}, {u"chatId"_s, chat}, {u"state"_s, state}};
}

class TaskLookupsTest : public TasksFixture
{
protected:
    // Events are answered with an empty list, because loading a page reads them too. The consent
    // test replaces this answer.
    TaskLookupsTest()
    {
        PartWrites::setChats(*workspace, {chatRecord(firstChat, std::nullopt, u"First"_s),
                                          chatRecord(secondChat, std::nullopt, u"Second"_s)});
        answerEvents({});
    }

    // Registers the answer first and returns the page once its load has ended, so callers can read
    // its getters at once.
    std::unique_ptr<TaskPage> loaded(const QJsonObject& task, const QList<QJsonObject>& links)
    {
        answerTask(taskFields(task), list(links));
        auto page = std::make_unique<TaskPage>(request(), taskId);
        awaitTask(page->load());
        return page;
    }

    // Turns a missing chat into "none", so a table can expect it like an id.
    static QString idOf(const std::optional<Record>& chat)
    {
        return chat ? chat->text(u"id"_s) : u"none"_s;
    }
};

TEST_F(TaskLookupsTest, TheVodaChatIsTheLastDeviceDispatchOfATaskSentToAComputer)
{
    struct Case
    {
        const char* name;
        QString destination;
        QList<QJsonObject> links;
        QString expected;
    };
    // The last device link is picked first and its chat looked up afterwards. With links to
    // firstChat and then missingChat the result is none; falling back to firstChat would show an
    // older chat as the current one.
    const std::vector<Case> cases{
        {"last device dispatch",
         u"device_voda"_s,
         {link(u"device"_s, firstChat), link(u"device"_s, secondChat)},
         secondChat},
        {"not sent to a computer", u"server"_s, {link(u"device"_s, firstChat)}, u"none"_s},
        {"last match unknown, earlier not tried",
         u"device_voda"_s,
         {link(u"device"_s, firstChat), link(u"device"_s, missingChat)},
         u"none"_s},
        {"other kinds skipped",
         u"device_voda"_s,
         {link(u"device"_s, firstChat), link(u"session"_s, secondChat)},
         firstChat},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto page = loaded({{u"destination"_s, row.destination}}, row.links);
        EXPECT_EQ(idOf(page->vodaChat()), row.expected);
    }
}

TEST_F(TaskLookupsTest, TheConversationSkipsStaleEmptyAndForeignLinks)
{
    struct Case
    {
        const char* name;
        QList<QJsonObject> links;
        QString expected;
    };
    // A link that is stale, has no chat id or has a foreign kind such as browser is passed over,
    // and the one before it is used. A link that qualifies but names an unknown chat ends the
    // search with none.
    const std::vector<Case> cases{
        {"stale skipped",
         {link(u"session"_s, firstChat), link(u"delegate"_s, secondChat, u"stale"_s)},
         firstChat},
        {"empty chat skipped",
         {link(u"coordinator"_s, firstChat), link(u"session"_s, {})},
         firstChat},
        {"foreign kind skipped",
         {link(u"device"_s, secondChat), link(u"browser"_s, firstChat)},
         secondChat},
        {"not a dispatch", {link(u"session"_s, firstChat, {}, u"context"_s)}, u"none"_s},
        {"last match unknown",
         {link(u"session"_s, firstChat), link(u"session"_s, missingChat)},
         u"none"_s},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto page = loaded({}, row.links);
        EXPECT_EQ(idOf(page->conversation()), row.expected);
    }
}

TEST_F(TaskLookupsTest, TakeOrReturnFollowsWhoHoldsTheSession)
{
    // The controller's kind and id tell who holds the session; the first pair stands for this app,
    // as the first row says.
    const QJsonObject ours{{u"controller"_s, object(R"({"kind":"macos","id":"client-1"})")}};
    const QJsonObject theirs{{u"controller"_s, object(R"({"kind":"ios","id":"phone"})")}};
    struct Case
    {
        const char* name;
        QJsonObject execution;
        QString state;
        QString reason;
        bool offered;
        bool returns;
    };
    // Control is returned when this app holds the session, or when the task waits because a person
    // paused or drives it, even if another client is the holder. Whether the button is offered is
    // a separate answer: the completed task is not offered it although the session is still ours.
    const std::vector<Case> cases{
        {"this app holds it", ours, u"running"_s, {}, true, true},
        {"another client holds it", theirs, u"running"_s, {}, true, false},
        {"the person paused it elsewhere", theirs, u"waiting"_s, u"human_paused"_s, true, true},
        {"the person drives it", theirs, u"waiting"_s, u"human_control"_s, true, true},
        {"completed", ours, u"completed"_s, {}, false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QJsonObject chat{{u"id"_s, firstChat}, {u"execution"_s, row.execution}};
        // Replaces the fixture's chats, as the holder is read from the chat's execution and not
        // from the task.
        PartWrites::setChats(*workspace, {Record(chat)});
        auto page = loaded({{u"destination"_s, u"device_voda"_s},
                            {u"state"_s, row.state},
                            {u"reason"_s, row.reason}},
                           {link(u"device"_s, firstChat)});
        // Without a chat the next two checks would say nothing about the holder.
        ASSERT_TRUE(page->vodaChat());
        EXPECT_EQ(page->offersControl(), row.offered);
        EXPECT_EQ(page->controlReturns(), row.returns);
    }
}

TEST_F(TaskLookupsTest, GuidanceRowsFollowTheTask)
{
    struct Case
    {
        const char* name;
        QJsonObject task;
        bool guides;
        bool field;
        bool resume;
    };
    // The three answers do not follow from each other. A research task that needs input is guided
    // but has no text field, while a completed or cancelled one has the field without guidance. Of
    // these states, recovery alone can be resumed.
    const std::vector<Case> cases{
        {"research", object(R"({"state":"needs_input","destination":"research"})"), true, false,
         false},
        {"queued", object(R"({"state":"queued"})"), true, true, false},
        {"recovery", object(R"({"state":"recovery"})"), true, true, true},
        {"completed", object(R"({"state":"completed"})"), false, true, false},
        {"cancelled", object(R"({"state":"cancelled"})"), false, true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto page = loaded(row.task, {});
        EXPECT_EQ(page->guides(), row.guides);
        EXPECT_EQ(page->offersField(), row.field);
        EXPECT_EQ(TaskWords::resumable(page->task()), row.resume);
    }
}

} // namespace TaskLookupsTestLocal

namespace TaskLookupsTestLocal {

TEST_F(TaskLookupsTest, TakingControlGoesThroughTheSessionAndReloadsThePage)
{
    // Held by another client at revision 5; the request has to name that revision, so the server
    // can tell if the holder changed in between.
    const QJsonObject theirs{{u"controllerRevision"_s, 5},
                             {u"controller"_s, object(R"({"kind":"ios","id":"phone"})")}};
    PartWrites::setChats(*workspace,
                         {Record(QJsonObject{{u"id"_s, firstChat}, {u"execution"_s, theirs}})});
    const QString controlPath = u"/api/voda/sessions/"_s + firstChat + u"/control"_s;
    vudi.on("POST", controlPath, FakeReply::json(200, QJsonObject{}));
    auto page = loaded({{u"destination"_s, u"device_voda"_s}, {u"state"_s, u"running"_s}},
                       {link(u"device"_s, firstChat)});
    // Makes sure the toggle will take control and not give it back.
    ASSERT_FALSE(page->controlReturns());
    // Drops the requests of the first load, so the one task read counted at the end is the reload
    // after the toggle.
    forgetRequests();
    awaitTask(page->toggleControl());
    const QList<FakeRequest> control = sent("POST", controlPath);
    ASSERT_EQ(control.size(), 1);
    EXPECT_EQ(control.first().json().value(u"action"_s), u"take"_s);
    EXPECT_EQ(control.first().json().value(u"expectedControllerRevision"_s).toInteger(), 5);
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(sent("GET", u"/api/agent-tasks/"_s + taskId).size(), 1);
}

TEST_F(TaskLookupsTest, TheConsentCardOutlivesReloadsWhileTheTaskWaits)
{
    // The card needs both the consent event and a task that waits for consent.
    answerEvents({consentEvent(1)});
    auto page = loaded({{u"state"_s, u"waiting"_s}, {u"reason"_s, u"consent"_s}}, {});
    ConsentCard* card = page->consentCard();
    ASSERT_TRUE(card);
    // Puts the card into a state that a rebuilt card would not have. Losing it on a reload would
    // close the question under the person's hands.
    card->askDecline();
    const QString key = card->key();
    awaitTask(page->load());
    // The same object, not an equal one: the key has to stay the same too, so an answer given
    // after the reload still belongs to the same request.
    EXPECT_EQ(page->consentCard(), card);
    EXPECT_TRUE(card->asking());
    EXPECT_EQ(card->key(), key);

    // Once the task runs again the page gives up its card, so the pointer from above is not used
    // past this load.
    answerTask(taskFields({{u"state"_s, u"running"_s}}));
    awaitTask(page->load());
    EXPECT_FALSE(page->consentCard());
}

} // namespace TaskLookupsTestLocal
