/*
 * Drives AutomationsView directly, with no widgets, against a fake server that answers by method
 * and path. A test sets a reply, awaits load() or setEnabled(), then reads jobs(), problem() and
 * loading() back from the view. Chats take another way in: they are written into the workspace,
 * and the view filters them into possible destinations. Replies have to be in place before the
 * call that asks for them, because the tests also count the requests that reached the server.
 */
#include "app/automations/AutomationsView.h"
#include "tests/app/PartWrites.h"
#include "tests/app/automations/AutomationsFixture.h"

namespace AutomationsViewTestLocal {

const QString jobId = u"3f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5b"_s;
const QString jobPath = u"/api/automations/"_s + jobId;
const QString listPath = u"/api/automations"_s;

// A weekday cron job in chat c1. The two parameters are the fields that decide what the switch
// shows and whether it may be changed.
QJsonObject job(bool enabled, bool canManage = true)
{
    return QJsonObject{{u"id"_s, jobId},
                       {u"name"_s, u"Standup"_s},
                       {u"kind"_s, u"cron"_s},
                       {u"cron"_s, u"0 9 * * 1-5"_s},
                       {u"chatId"_s, u"c1"_s},
                       {u"enabled"_s, enabled},
                       {u"canManage"_s, canManage},
                       {u"timeZone"_s, u"UTC"_s}};
}

FakeReply listing(const QJsonArray& jobs)
{
    return FakeReply::json(200, QJsonObject{{u"automations"_s, jobs}});
}

class AutomationsViewTest : public AutomationsFixture
{
protected:
    // A member of the derived fixture, so it is built after the base's api and workspace and
    // destroyed before them.
    AutomationsView view{api, workspace->chatList()};
};

TEST_F(AutomationsViewTest, DestinationChatsLeaveOutVodaSessionsAndContinuousRuns)
{
    QJsonObject plain{{u"id"_s, u"c1"_s}, {u"title"_s, u"Plans"_s}};
    // An execution that is an empty object, or plain text as in c3, names no device, so both chats
    // stay destinations. c4 has a deviceId and c5 a run id, and both drop out.
    QJsonObject emptyExecution{{u"id"_s, u"c2"_s}, {u"execution"_s, QJsonObject()}};
    QJsonObject oddExecution{{u"id"_s, u"c3"_s}, {u"execution"_s, u"local"_s}};
    QJsonObject voda{{u"id"_s, u"c4"_s}, {u"execution"_s, QJsonObject{{u"deviceId"_s, u"d1"_s}}}};
    QJsonObject continuous{{u"id"_s, u"c5"_s}, {u"continuousRunId"_s, u"r1"_s}};
    int announced = 0;
    QObject::connect(&view, &AutomationsView::changed, [&] { ++announced; });
    PartWrites::setChats(*workspace, {Record(plain), Record(voda), Record(emptyExecution),
                                      Record(continuous), Record(oddExecution)});
    QStringList ids;
    for (const Record& chat : view.chats())
        ids.append(chat.text(u"id"_s));
    EXPECT_EQ(ids, (QStringList{u"c1"_s, u"c2"_s, u"c3"_s}));
    // Five records arrive in one write and give one signal, not one per chat.
    EXPECT_EQ(announced, 1);

    // Titles come from every chat, destinations or not.
    const struct
    {
        QString chatId;
        QString title;
    } cases[] = {
        {u"c1"_s, u"Plans"_s},
        {u"c4"_s, u"New chat"_s},
        {u"gone"_s, u"Chat"_s},
        {QString(), u"Chat"_s},
    };
    // c4 exists but has no title, which reads "New chat"; an id that matches no chat, or a null
    // one, reads "Chat".
    for (const auto& row : cases) {
        SCOPED_TRACE(row.chatId.toStdString());
        EXPECT_EQ(view.chatTitle(Record(QJsonObject{{u"chatId"_s, row.chatId}})), row.title);
    }

    PartWrites::setChats(*workspace, {Record(voda)});
    EXPECT_TRUE(view.chats().isEmpty());
}

TEST_F(AutomationsViewTest, LoadsKeepTheServersOrderAndOnlyTheNewestWrites)
{
    // The view counts as loading from construction, before load() has been called.
    EXPECT_TRUE(view.loading());
    vudi.on("GET", listPath, FakeReply::error(500, u"Server busy."_s, u"busy"_s));
    awaitTask(view.load());
    EXPECT_EQ(view.problem(), u"Server busy."_s);
    // No list at all, as opposed to an empty one: a failed first load must not look like an
    // account without automations.
    EXPECT_FALSE(view.jobs());
    EXPECT_FALSE(view.loading());

    QJsonObject second = job(false);
    second.insert(u"id"_s, u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s);
    vudi.on("GET", listPath, listing({job(true), second}));
    awaitTask(view.load());
    ASSERT_TRUE(view.jobs());
    ASSERT_EQ(view.jobs()->size(), 2);
    // The second id sorts before the first as text, so finding it at index 1 shows that the rows
    // were not reordered.
    EXPECT_EQ(view.jobs()->at(1).text(u"id"_s), second.value(u"id"_s).toString());
    EXPECT_EQ(view.problem(), std::nullopt);

    // An expired sign-in is an ordinary error line here; the rows stay.
    vudi.on("GET", listPath, FakeReply::error(401, u"Sign in again."_s, u"auth"_s));
    awaitTask(view.load());
    EXPECT_EQ(view.problem(), u"Sign in again."_s);
    EXPECT_EQ(view.jobs()->size(), 2);

    // This held reply has no array, so applying it would empty the list. That makes a late write
    // by the older load visible below.
    vudi.on("GET", listPath, FakeReply::json(200, QJsonObject()).held());
    QCoro::Task<void> older = view.load();
    // The 500, the two-row list and the 401 were requests one to three. Waiting for the fourth
    // makes sure the older load has been received before the reply for this path changes.
    ASSERT_TRUE(vudi.waitForRequests(4));
    vudi.on("GET", listPath, listing({job(true)}));
    awaitTask(view.load());
    EXPECT_EQ(view.jobs()->size(), 1);
    vudi.release(listPath);
    awaitTask(std::move(older));
    // Still the one row of the newer load: the older reply came last and was dropped.
    EXPECT_EQ(view.jobs()->size(), 1);

    // A reply without the array is an empty list.
    vudi.on("GET", listPath, FakeReply::json(200, QJsonObject()));
    awaitTask(view.load());
    ASSERT_TRUE(view.jobs());
    EXPECT_TRUE(view.jobs()->isEmpty());
}

TEST_F(AutomationsViewTest, TheSwitchChangesOnlyAfterTheServerAnswers)
{
    vudi.on("GET", listPath, listing({job(false)}));
    awaitTask(view.load());

    vudi.on("PATCH", jobPath, FakeReply::error(409, u"Try again."_s, u"conflict"_s));
    awaitTask(view.setEnabled(view.jobs()->first(), true));
    EXPECT_EQ(view.problem(), u"Try again."_s);
    // The single request is the load at the top, so a refused change does not read the list again.
    EXPECT_EQ(vudi.requestsTo(listPath).size(), 1);
    EXPECT_FALSE(view.jobs()->first().flag(u"enabled"_s));

    vudi.on("PATCH", jobPath, FakeReply::json(200, QJsonObject{{u"ok"_s, true}}));
    // The PATCH answer carries no job, so the new switch state can come only from the list read
    // that follows it. Both replies are set before the call for that reason.
    vudi.on("GET", listPath, listing({job(true)}));
    awaitTask(view.setEnabled(view.jobs()->first(), true));
    // One refused and one accepted PATCH.
    ASSERT_EQ(vudi.requestsTo(jobPath).size(), 2);
    EXPECT_EQ(vudi.requestsTo(jobPath).last().json(), (QJsonObject{{u"enabled"_s, true}}));
    EXPECT_TRUE(view.jobs()->first().flag(u"enabled"_s));
    EXPECT_EQ(view.problem(), std::nullopt);
}

TEST_F(AutomationsViewTest, ASwitchTheServerWouldRefuseSendsNothing)
{
    const struct
    {
        const char* name;
        QJsonObject record;
    } cases[] = {
        {"not a manager", job(true, false)},
        {"id not a UUID",
         [] {
             QJsonObject odd = job(true);
             // The id becomes a segment of the request path, so a text that is not a UUID is
             // refused before a request is made.
             odd.insert(u"id"_s, u"../admin"_s);
             return odd;
         }()},
        {"canManage as text",
         [] {
             QJsonObject odd = job(true);
             // The text "true" is not the JSON boolean, and does not count as permission.
             odd.insert(u"canManage"_s, u"true"_s);
             return odd;
         }()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        awaitTask(view.setEnabled(Record(row.record), false));
        EXPECT_EQ(view.problem(), u"Only its creator or the project owner manages it."_s);
    }
    // Covers the whole test, so it also shows that building the view asks the server for nothing.
    EXPECT_TRUE(vudi.requests().isEmpty());
}

} // namespace AutomationsViewTestLocal
