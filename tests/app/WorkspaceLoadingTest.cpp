/*
 * Checks how a workspace loads its lists and the open chat's history, and how it drops what it
 * held for a chat that is gone. Held replies fix the order of events: a test starts a load, waits
 * until the server holds the request, changes state or starts a newer load, and then releases the
 * reply. PartWrites puts state straight into the workspace's parts, without a request. Delays run
 * on the manual clock, but replies arrive in real time, so tests wait for those with waitUntil or
 * awaitTask.
 */
#include "app/conversation/ChatSheets.h"
#include "tests/app/WorkspaceFixture.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <ostream>

namespace {

using namespace std::chrono_literals;

// A repeated key keeps its last value, because insert replaces.
QJsonObject object(std::initializer_list<std::pair<QString, QJsonValue>> pairs)
{
    QJsonObject result;
    for (const auto& [key, value] : pairs)
        result.insert(key, value);
    return result;
}

QStringList idsOf(const QList<Record>& records)
{
    QStringList ids;
    for (const Record& record : records)
        ids.append(record.id());
    return ids;
}

// A history page holding one user message whose entry id names it.
QJsonObject page(const QString& chat, const QString& entry, bool older = false)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")},
                              {QStringLiteral("content"),
                               QJsonArray{object({{QStringLiteral("type"), QStringLiteral("text")},
                                                  {QStringLiteral("text"), entry}})}}};
    // The entry id also serves as the chat's title, and the run is always marked running. A test
    // can thus see separately whether the history, the chat record and the run state of a page
    // were applied.
    return object(
        {{QStringLiteral("chat"),
          object({{QStringLiteral("id"), chat}, {QStringLiteral("title"), entry}})},
         {QStringLiteral("messages"), QJsonArray{object({{QStringLiteral("entryId"), entry},
                                                         {QStringLiteral("message"), message}})}},
         {QStringLiteral("run"), object({{QStringLiteral("running"), true}})},
         {QStringLiteral("older"), older}});
}

// The entry ids of the history, without the role the transcript puts before them.
QStringList historyIDs(const Transcript& timeline)
{
    QStringList ids;
    // Takes everything after the first colon: "user:e1" gives "e1".
    for (const Post& post : timeline.history())
        ids.append(post.id().section(QLatin1Char(':'), 1));
    return ids;
}

// Answers the first call with `first` and every later one with `later`.
FakeHandler firstThen(FakeReply first, FakeReply later)
{
    // The count is shared, so copies of the handler go on counting together.
    auto calls = std::make_shared<int>(0);
    return [calls, first, later](const FakeRequest&) {
        return ++*calls == 1 ? first : later;
    };
}

class WorkspaceLoadingTest : public WorkspaceFixture
{
protected:
    // Serves a good reply for each list that a refresh can ask for. A test that needs another
    // reply calls this first and then sets its own for that path.
    void serveLists(const QStringList& chats, bool voda)
    {
        QJsonArray listed = idArray(chats);
        // A chat without an id is mixed in on purpose. The tests expect only the ids they passed,
        // so a refresh has to leave it out.
        listed.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("no id")}});
        vudi.on("GET", "/api/chats",
                FakeReply::json(200, object({{QStringLiteral("chats"), listed}})));
        vudi.on("GET", "/api/projects",
                FakeReply::json(
                    200, object({{QStringLiteral("projects"), idArray({QStringLiteral("p1")})}})));
        vudi.on("GET", "/api/models",
                FakeReply::json(
                    200, object({{QStringLiteral("models"), idArray({QStringLiteral("m1")})},
                                 {QStringLiteral("defaults"),
                                  object({{QStringLiteral("model"), QStringLiteral("m1")}})}})));
        vudi.on("GET", "/api/voda/status",
                FakeReply::json(200, object({{QStringLiteral("enabled"), voda},
                                             {QStringLiteral("admissionOpen"), true}})));
        vudi.on("GET", "/api/voda/devices",
                FakeReply::json(
                    200, object({{QStringLiteral("devices"), idArray({QStringLiteral("d1")})}})));
        vudi.on("GET", "/api/voda/workspaces",
                FakeReply::json(200, object({{QStringLiteral("workspaces"),
                                              idArray({QStringLiteral("f1")})}})));
        vudi.on("GET", "/api/voda/models",
                FakeReply::json(
                    200, object({{QStringLiteral("models"), idArray({QStringLiteral("vm1")})}})));
    }

    // Puts in values that the served replies do not contain, so a test can tell whether a refresh
    // replaced, emptied or left each of them.
    void holdVodaLists()
    {
        PartWrites::setDevices(*workspace, {chatRecord(QStringLiteral("old-device"))});
        PartWrites::setFolders(*workspace, {chatRecord(QStringLiteral("old-folder"))});
        PartWrites::setVodaModels(*workspace, {chatRecord(QStringLiteral("old-model"))});
        PartWrites::setAdmissionOpen(*workspace, true);
    }

    QStringList paths() const
    {
        QStringList sent;
        for (const FakeRequest& request : vudi.requests())
            sent.append(request.path);
        return sent;
    }

    // Replaces the whole chat list with this one chat and selects it. Selecting alone does not
    // load the history; the tests call load() or reconcile() for that.
    void openChat(const QString& chat)
    {
        PartWrites::setChats(*workspace, {chatRecord(chat)});
        workspace->openChat().select(chat);
    }
};

TEST_F(WorkspaceLoadingTest, RefreshAsksForVodaListsOnlyWhenVodaIsOn)
{
    for (const bool voda : {false, true}) {
        SCOPED_TRACE(voda ? "Voda on" : "Voda off");
        // The server's record of requests goes on growing over both passes, so only the difference
        // counts.
        const qsizetype before = vudi.requests().size();
        serveLists({QStringLiteral("c1"), QStringLiteral("c2")}, voda);
        // Old values go in before each pass, so with Voda off the lists must really be emptied,
        // not just left unfilled.
        holdVodaLists();

        awaitTask(workspace->chatList().refresh());

        // Four requests are made in either case: chats, projects, models and the Voda status.
        // Devices, workspaces and Voda models make it seven.
        EXPECT_EQ(vudi.requests().size() - before, voda ? 7 : 4);
        EXPECT_EQ(vudi.requestsTo(QStringLiteral("/api/chats")).last().query,
                  (QMap<QString, QString>{{QStringLiteral("include"), QStringLiteral("device")}}));
        EXPECT_EQ(idsOf(workspace->chatList().chats()),
                  (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));
        EXPECT_EQ(idsOf(workspace->chatList().projects()), QStringList{QStringLiteral("p1")});
        EXPECT_EQ(idsOf(workspace->chatList().models()), QStringList{QStringLiteral("m1")});
        EXPECT_EQ(workspace->chatList().defaults().text(QStringLiteral("model")),
                  QStringLiteral("m1"));
        EXPECT_EQ(workspace->chatList().vodaEnabled(), voda);
        // Admission comes with the status reply, so it is applied even when Voda is off.
        EXPECT_TRUE(workspace->chatList().admissionOpen());
        EXPECT_EQ(idsOf(workspace->chatList().devices()),
                  voda ? QStringList{QStringLiteral("d1")} : QStringList());
        EXPECT_EQ(idsOf(workspace->chatList().folders()),
                  voda ? QStringList{QStringLiteral("f1")} : QStringList());
        EXPECT_EQ(idsOf(workspace->chatList().vodaModels()),
                  voda ? QStringList{QStringLiteral("vm1")} : QStringList());
        EXPECT_FALSE(workspace->chatList().loading());
        EXPECT_FALSE(workspace->alerts().error());
    }
}

TEST_F(WorkspaceLoadingTest, FailedRefreshKeepsWhatItAppliedAndEmptiesTheVodaLists)
{
    serveLists({QStringLiteral("c1")}, true);
    vudi.on("GET", "/api/voda/devices",
            FakeReply::error(500, QStringLiteral("Devices are down."), QStringLiteral("internal")));
    // This reply is not released, so the refresh must end on the devices failure without waiting
    // for the folders.
    vudi.on("GET", "/api/voda/workspaces", FakeReply::json(200, QJsonObject()).held());
    holdVodaLists();

    awaitTask(workspace->chatList().refresh());

    EXPECT_EQ(idsOf(workspace->chatList().chats()), QStringList{QStringLiteral("c1")});
    EXPECT_TRUE(workspace->chatList().devices().isEmpty());
    EXPECT_TRUE(workspace->chatList().folders().isEmpty());
    EXPECT_FALSE(workspace->chatList().admissionOpen());
    // The Voda models are the exception: a failure empties devices and folders and closes
    // admission, but leaves this list as it was.
    EXPECT_EQ(idsOf(workspace->chatList().vodaModels()), QStringList{QStringLiteral("old-model")});
    EXPECT_EQ(workspace->alerts().error(), QStringLiteral("Devices are down."));
    EXPECT_FALSE(workspace->chatList().loading());
}

TEST_F(WorkspaceLoadingTest, CancelledRefreshChangesNothing)
{
    serveLists({QStringLiteral("c1")}, true);
    vudi.on("GET", "/api/voda/devices", FakeReply::json(200, QJsonObject()).held());
    holdVodaLists();
    Cancellation cancellation;

    auto refreshing = workspace->chatList().refresh(cancellation);
    // Waits until the server holds the request, so the cancellation hits a refresh that is truly
    // under way.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    cancellation.cancel();
    awaitTask(std::move(refreshing));

    // Unlike a failure, a cancellation leaves the old Voda lists and the open admission in place
    // and raises no alert.
    EXPECT_EQ(idsOf(workspace->chatList().devices()), QStringList{QStringLiteral("old-device")});
    EXPECT_EQ(idsOf(workspace->chatList().folders()), QStringList{QStringLiteral("old-folder")});
    EXPECT_TRUE(workspace->chatList().admissionOpen());
    EXPECT_FALSE(workspace->alerts().error());
}

// One late answer for the older refresh, with the name its test gets.
struct OvertakenRow
{
    const char* name;
    FakeReply overtaken;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OvertakenRow. Without it a failing test would print the row as raw bytes.
void PrintTo(const OvertakenRow& row, std::ostream* out)
{
    *out << row.name;
}

// Uses WithParamInterface because the base class is already a testing::Test; TestWithParam would
// bring in a second one.
class WorkspaceOvertakenRefreshTest : public WorkspaceLoadingTest,
                                      public testing::WithParamInterface<OvertakenRow>
{};

TEST_P(WorkspaceOvertakenRefreshTest, OnlyTheNewestRefreshWrites)
{
    serveLists({QStringLiteral("c1")}, true);
    const FakeReply newest = FakeReply::json(
        200, object({{QStringLiteral("projects"), idArray({QStringLiteral("new")})}}));
    vudi.on("GET", "/api/projects", firstThen(GetParam().overtaken.held(), newest));

    auto older = workspace->chatList().refresh();
    // The older request must reach the server first, since firstThen goes by arrival. Otherwise
    // the newer refresh could get the held reply.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    awaitTask(workspace->chatList().refresh());
    ASSERT_FALSE(workspace->chatList().loading());
    // Set after the newest refresh is done, as a mark. If the older one went on to write, it would
    // put in "d1" or empty the list on failure.
    PartWrites::setDevices(*workspace, {chatRecord(QStringLiteral("listed"))});

    vudi.release(QStringLiteral("/api/projects"));
    awaitTask(std::move(older));

    EXPECT_EQ(idsOf(workspace->chatList().projects()), QStringList{QStringLiteral("new")});
    EXPECT_EQ(idsOf(workspace->chatList().devices()), QStringList{QStringLiteral("listed")});
    EXPECT_TRUE(workspace->chatList().admissionOpen());
    EXPECT_FALSE(workspace->alerts().error());
}

// A late success must not bring back old projects, and a late failure must neither empty the Voda
// lists nor raise an alert. The names become part of the test names, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, WorkspaceOvertakenRefreshTest,
    testing::Values(
        OvertakenRow{"Success", FakeReply::json(200, object({{QStringLiteral("projects"),
                                                              idArray({QStringLiteral("old")})}}))},
        OvertakenRow{"Failure", FakeReply::error(500, QStringLiteral("Old failure."),
                                                 QStringLiteral("internal"))}),
    [](const testing::TestParamInfo<OvertakenRow>& info) { return std::string(info.param.name); });

TEST_F(WorkspaceLoadingTest, OnlyTheLaterOfTwoRefreshesEndsLoading)
{
    serveLists({QStringLiteral("c1")}, false);
    const FakeReply projects = FakeReply::json(
        200, object({{QStringLiteral("projects"), idArray({QStringLiteral("p")})}}));
    const FakeReply models =
        FakeReply::json(200, object({{QStringLiteral("models"), idArray({QStringLiteral("m")})}}));
    // The first refresh waits for its projects, the second for its models.
    vudi.on("GET", "/api/projects", firstThen(projects.held(), projects));
    vudi.on("GET", "/api/models", firstThen(models, models.held()));

    auto first = workspace->chatList().refresh();
    // The second refresh starts only once the first one's requests are in. Started sooner, it
    // could take the replies meant for the first.
    ASSERT_TRUE(waitUntil([&] { return vudi.requests().size() == 3; }));
    auto second = workspace->chatList().refresh();
    // Now one request of each refresh is held: the projects of the first and the models of the
    // second.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 2; }));

    vudi.release(QStringLiteral("/api/projects"));
    awaitTask(std::move(first));
    // The first refresh has ended, but the flag belongs to the second. The projects stay empty, as
    // the first may no longer write and the second still waits for its models.
    EXPECT_TRUE(workspace->chatList().loading());
    EXPECT_TRUE(workspace->chatList().projects().isEmpty());

    vudi.release(QStringLiteral("/api/models"));
    awaitTask(std::move(second));
    EXPECT_FALSE(workspace->chatList().loading());
    EXPECT_EQ(idsOf(workspace->chatList().projects()), QStringList{QStringLiteral("p")});
}

TEST_F(WorkspaceLoadingTest, KeptChatsStayUntilTheServerSaysTheyAreGone)
{
    // The server lists only "s". Of the chats held before, the selected one and the four with
    // drafts are kept for now, each with a request of its own to confirm it. "plain" is neither
    // open nor drafted, so it goes at once.
    serveLists({QStringLiteral("s")}, false);
    PartWrites::setChats(
        *workspace, {chatRecord(QStringLiteral("open")), chatRecord(QStringLiteral("gone")),
                     chatRecord(QStringLiteral("forbidden")), chatRecord(QStringLiteral("flaky")),
                     chatRecord(QStringLiteral("renamed")), chatRecord(QStringLiteral("plain"))});
    workspace->openChat().select(QStringLiteral("open"));
    for (const char* drafted : {"gone", "forbidden", "flaky", "renamed"})
        type(QString::fromLatin1(drafted), QStringLiteral("text"));
    vudi.on("GET", "/api/chats/open",
            FakeReply::error(404, QStringLiteral("Chat not found."), QStringLiteral("not_found"))
                .held());
    vudi.on("GET", "/api/chats/gone",
            FakeReply::error(404, QStringLiteral("Chat not found."), QStringLiteral("not_found"))
                .held());
    vudi.on(
        "GET", "/api/chats/forbidden",
        FakeReply::error(403, QStringLiteral("Not yours."), QStringLiteral("forbidden")).held());
    vudi.on("GET", "/api/chats/flaky",
            FakeReply::error(502, QStringLiteral("Bad gateway."), QStringLiteral("bad_gateway"))
                .held());
    vudi.on("GET", "/api/chats/renamed",
            FakeReply::json(
                200, object({{QStringLiteral("chat"),
                              object({{QStringLiteral("id"), QStringLiteral("renamed")},
                                      {QStringLiteral("title"), QStringLiteral("Renamed")}})}}))
                .held());

    awaitTask(workspace->chatList().refresh());
    // All five confirmations are held, so the list below is the state before any of them is
    // answered. The refresh itself has already ended without waiting for them.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 5; }));
    // Listed chats come first, and the kept ones follow in their earlier order.
    EXPECT_EQ(idsOf(workspace->chatList().chats()),
              (QStringList{QStringLiteral("s"), QStringLiteral("open"), QStringLiteral("gone"),
                           QStringLiteral("forbidden"), QStringLiteral("flaky"),
                           QStringLiteral("renamed")}));
    EXPECT_EQ(workspace->chatList().checks().size(), 5);

    vudi.release(QStringLiteral("/api/chats/flaky"));
    for (const char* path : {"/api/chats/open", "/api/chats/gone", "/api/chats/forbidden"})
        vudi.release(QString::fromLatin1(path));
    // Three chats remain once the two 404 answers and the 403 are applied: "s", "flaky" and
    // "renamed".
    ASSERT_TRUE(waitUntil([&] { return workspace->chatList().chats().size() == 3; }));
    vudi.release(QStringLiteral("/api/chats/renamed"));
    ASSERT_TRUE(waitUntil(
        [&] { return workspace->chatList().chats().last().title() == QStringLiteral("Renamed"); }));

    EXPECT_EQ(
        idsOf(workspace->chatList().chats()),
        (QStringList{QStringLiteral("s"), QStringLiteral("flaky"), QStringLiteral("renamed")}));
    // The open chat was confirmed gone, so the selection went with it.
    EXPECT_FALSE(workspace->openChat().selected());
    // A 404 or a 403 means the chat is gone for this user, so its draft goes too. A 502 says
    // nothing about the chat, so "flaky" keeps its place and its draft.
    EXPECT_FALSE(workspace->drafts().entries().contains(QStringLiteral("gone")));
    EXPECT_FALSE(workspace->drafts().entries().contains(QStringLiteral("forbidden")));
    EXPECT_TRUE(workspace->drafts().entries().contains(QStringLiteral("flaky")));
    EXPECT_FALSE(workspace->chatList().checks().contains(QStringLiteral("renamed")));
    EXPECT_FALSE(workspace->alerts().error()) << "confirmations never report";
    // A confirmation needs only the status and the chat record, so it asks for a single entry.
    EXPECT_EQ(vudi.requestsTo(QStringLiteral("/api/chats/open")).first().query,
              (QMap<QString, QString>{{QStringLiteral("limit"), QStringLiteral("1")}}));
}

TEST_F(WorkspaceLoadingTest, ConfirmationOvertakenByANewerRefreshIsIgnored)
{
    serveLists({}, false);
    PartWrites::setChats(*workspace, {chatRecord(QStringLiteral("kept"))});
    type(QStringLiteral("kept"), QStringLiteral("text"));
    const FakeReply gone =
        FakeReply::error(404, QStringLiteral("Chat not found."), QStringLiteral("not_found"));
    auto calls = std::make_shared<int>(0);
    // The first request gets the held 404. Later ones succeed and carry their number in the title,
    // which shows whose answer was applied.
    vudi.on("GET", "/api/chats/kept", [calls, gone](const FakeRequest&) {
        ++*calls;
        if (*calls == 1)
            return gone.held();
        return FakeReply::json(
            200,
            object(
                {{QStringLiteral("chat"),
                  object({{QStringLiteral("id"), QStringLiteral("kept")},
                          {QStringLiteral("title"), QStringLiteral("Answer %1").arg(*calls)}})}}));
    });

    awaitTask(workspace->chatList().refresh());
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // This refresh sends a newer confirmation, which overtakes the held one.
    awaitTask(workspace->chatList().refresh());
    ASSERT_TRUE(waitUntil([&] {
        return workspace->chatList().chats().value(0).title() == QStringLiteral("Answer 2");
    }));

    // An ignored answer leaves nothing to wait for. The third refresh and its "Answer 3" give the
    // late 404 time to arrive; had it counted, the chat and its draft would be gone by the checks
    // below.
    vudi.release(QStringLiteral("/api/chats/kept"));
    awaitTask(workspace->chatList().refresh());
    ASSERT_TRUE(waitUntil([&] {
        return workspace->chatList().chats().value(0).title() == QStringLiteral("Answer 3");
    }));
    EXPECT_EQ(idsOf(workspace->chatList().chats()), QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(workspace->drafts().entries().contains(QStringLiteral("kept")));
}

TEST_F(WorkspaceLoadingTest, LoadAsksForPagesOfEightyBeforeTheCursor)
{
    awaitTask(workspace->openChat().load(QStringLiteral("a"), false));
    EXPECT_TRUE(vudi.requests().isEmpty()) << "a chat that is not open is not loaded";

    openChat(QStringLiteral("a"));
    vudi.on("GET", "/api/chats/a",
            FakeReply::json(200, page(QStringLiteral("a"), QStringLiteral("e2"), true)));
    // Asks for an older page although no history is held yet. There is no cursor, so it requests
    // the newest page.
    awaitTask(workspace->openChat().load(QStringLiteral("a"), true));
    awaitTask(workspace->openChat().load(QStringLiteral("a"), false));
    // Counting starts after the newest page is in, so it covers only the older page that follows.
    const auto scrolls = announcements(workspace->openChat(), OpenChat::Newest);
    vudi.on("GET", "/api/chats/a",
            FakeReply::json(200, page(QStringLiteral("a"), QStringLiteral("e1"))));
    // The oldest entry held is "e2", so this request asks for what lies before it, and "e1" is put
    // in front.
    awaitTask(workspace->openChat().load(QStringLiteral("a"), true));

    const QList<FakeRequest> sent = vudi.requestsTo(QStringLiteral("/api/chats/a"));
    ASSERT_EQ(sent.size(), 3);
    const QMap<QString, QString> newest{{QStringLiteral("limit"), QStringLiteral("80")}};
    EXPECT_EQ(sent[0].query, newest) << "no cursor yet";
    EXPECT_EQ(sent[1].query, newest);
    EXPECT_EQ(sent[2].query,
              (QMap<QString, QString>{{QStringLiteral("limit"), QStringLiteral("80")},
                                      {QStringLiteral("before"), QStringLiteral("e2")}}));
    EXPECT_EQ(historyIDs(workspace->openChat().timeline()),
              (QStringList{QStringLiteral("e1"), QStringLiteral("e2")}));
    EXPECT_EQ(*scrolls, 0) << "an older page does not scroll";
    // The older page was titled "e1". The title is still "e2", so an older page does not update
    // the chat record.
    EXPECT_EQ(workspace->chatList().chats().value(0).title(), QStringLiteral("e2"));
    EXPECT_FALSE(workspace->openChat().historyLoading());
}

TEST_F(WorkspaceLoadingTest, HistoryOfAnotherSelectionIsDropped)
{
    PartWrites::setChats(*workspace,
                         {chatRecord(QStringLiteral("a")), chatRecord(QStringLiteral("b"))});
    vudi.on("GET", "/api/chats/a",
            FakeReply::json(200, page(QStringLiteral("a"), QStringLiteral("ea"))).held());
    vudi.on("GET", "/api/chats/b",
            FakeReply::json(200, page(QStringLiteral("b"), QStringLiteral("eb"))).held());

    workspace->openChat().select(QStringLiteral("a"));
    auto first = workspace->openChat().load(QStringLiteral("a"), false);
    workspace->openChat().select(QStringLiteral("b"));
    auto second = workspace->openChat().load(QStringLiteral("b"), false);
    // Both replies are held, so the test decides their order: first the chat that is open now,
    // then the one left behind.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 2; }));

    vudi.release(QStringLiteral("/api/chats/b"));
    awaitTask(std::move(second));
    vudi.release(QStringLiteral("/api/chats/a"));
    awaitTask(std::move(first));

    EXPECT_EQ(historyIDs(workspace->openChat().timeline()), QStringList{QStringLiteral("eb")});
    // The late page is dropped as a whole: "a" keeps the default title instead of taking "ea", and
    // the history stays that of "b".
    EXPECT_EQ(workspace->chatList().chats().value(0).title(), QString::fromLatin1("New chat"));
    EXPECT_EQ(workspace->chatList().chats().value(1).title(), QStringLiteral("eb"));
    EXPECT_FALSE(workspace->openChat().historyLoading());
}

TEST_F(WorkspaceLoadingTest, HistoryOfAnOlderFeedRunIsDroppedAndLeavesTheFlag)
{
    openChat(QStringLiteral("a"));
    vudi.on("GET", "/api/chats/a",
            FakeReply::json(200, page(QStringLiteral("a"), QStringLiteral("ea"))).held());

    auto loading = workspace->openChat().load(QStringLiteral("a"), false);
    ASSERT_TRUE(workspace->openChat().historyLoading());
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // Stands for a newer feed run that starts during the load. The selection is unchanged, so it
    // is the generation alone that makes the page stale.
    PartWrites::setGeneration(*workspace, QUuid::createUuid());
    vudi.release(QStringLiteral("/api/chats/a"));
    awaitTask(std::move(loading));

    EXPECT_TRUE(workspace->openChat().timeline().history().isEmpty());
    EXPECT_TRUE(workspace->openChat().historyLoading()) << "the newer run owns the flag";
}

TEST_F(WorkspaceLoadingTest, LiveFramesDuringALoadKeepTheirRunStateAndTheChatRecord)
{
    openChat(QStringLiteral("a"));
    vudi.on("GET", "/api/chats/a",
            FakeReply::json(200, page(QStringLiteral("a"), QStringLiteral("ea"))).held());

    auto loading = workspace->openChat().load(QStringLiteral("a"), false);
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // Counts as a live frame that came in after the request was sent.
    PartWrites::setFrameCount(*workspace, workspace->openChat().frameCount() + 1);
    vudi.release(QStringLiteral("/api/chats/a"));
    awaitTask(std::move(loading));

    // The history is still taken from the page. Its run state (running) and its title ("ea") are
    // not, because the frame is newer than the page.
    EXPECT_EQ(historyIDs(workspace->openChat().timeline()), QStringList{QStringLiteral("ea")});
    EXPECT_FALSE(workspace->openChat().timeline().running()) << "the page's run state is older";
    EXPECT_EQ(workspace->chatList().chats().value(0).title(), QString::fromLatin1("New chat"));
}

TEST_F(WorkspaceLoadingTest, ReconcileCallsWithinAMomentGiveOneLoadAndAVanishedChatGoes)
{
    openChat(QStringLiteral("a"));
    type(QStringLiteral("a"), QStringLiteral("draft"));
    vudi.on("GET", "/api/chats/a",
            FakeReply::error(404, QStringLiteral("Chat not found."), QStringLiteral("not_found")));

    // Each call starts a delay of 200 ms again. The calls come at 0, 100 and 200 ms, so the load
    // begins at 400 ms: not yet at 399, under way one millisecond later.
    workspace->openChat().reconcile(QStringLiteral("a"));
    clock.advance(100ms);
    workspace->openChat().reconcile(QStringLiteral("a"));
    clock.advance(100ms);
    workspace->openChat().reconcile(QStringLiteral("a"));
    clock.advance(199ms);
    EXPECT_FALSE(workspace->openChat().historyLoading());
    clock.advance(1ms);
    EXPECT_TRUE(workspace->openChat().historyLoading());

    // The load was started by a timer, so there is no task to await; the emptied list shows that
    // its answer was handled.
    ASSERT_TRUE(waitUntil([&] { return workspace->chatList().chats().isEmpty(); }));
    EXPECT_EQ(vudi.requestsTo(QStringLiteral("/api/chats/a")).size(), 1);
    EXPECT_FALSE(workspace->openChat().selected());
    EXPECT_FALSE(workspace->drafts().entries().contains(QStringLiteral("a")));
    EXPECT_EQ(workspace->alerts().error(), QStringLiteral("Chat not found."))
        << "removed and reported";
    EXPECT_FALSE(workspace->openChat().historyLoading());
}

TEST_F(WorkspaceLoadingTest, ListChangesWithinAMomentGiveOneRefresh)
{
    serveLists({QStringLiteral("c1")}, false);
    // The calls come at 0, 80, 160, 240 and 320 ms, and the loop ends at 400 ms with the refresh
    // already running. Unlike reconcile(), later calls do not push it back, so steady changes
    // cannot hold off a refresh for good.
    for (int i = 0; i < 5; ++i) {
        workspace->chatList().indexChanged();
        clock.advance(80ms);
    }
    EXPECT_TRUE(workspace->chatList().loading());
    // Moves on to 670 ms, so a second refresh left waiting would start and show up as doubled
    // paths below.
    clock.advance(270ms);

    ASSERT_TRUE(waitUntil([&] { return !workspace->chatList().loading(); }));
    QStringList sent = paths();
    // The order in which the requests arrive is not fixed, so the paths are sorted before
    // comparing.
    sent.sort();
    EXPECT_EQ(sent,
              (QStringList{QStringLiteral("/api/chats"), QStringLiteral("/api/models"),
                           QStringLiteral("/api/projects"), QStringLiteral("/api/voda/status")}));
}

TEST_F(WorkspaceLoadingTest, RemoveDropsEverythingHeldForTheChat)
{
    ChatSheets sheets(*workspace);
    auto log = std::make_shared<SaverLog>();
    keepDraftsWith(log);
    PartWrites::setChats(*workspace,
                         {chatRecord(QStringLiteral("a")), chatRecord(QStringLiteral("b"))});
    workspace->openChat().select(QStringLiteral("a"));
    PartWrites::setStatus(*workspace, QStringLiteral("Working"));
    workspace->alerts().showNotice(QStringLiteral("a"), ChatNotice::waiting);
    sheets.setTransfersOpen(QStringLiteral("a"));
    sheets.setToolsOpen(QStringLiteral("a"));
    // Both chats wait under the same key, so removal has to go by the chat and not by the key
    // alone.
    PartWrites::setWaiting(*workspace, {{QStringLiteral("a"), QStringLiteral("k")},
                                        {QStringLiteral("b"), QStringLiteral("k")}});
    type(QStringLiteral("a"), QStringLiteral("draft a"));
    type(QStringLiteral("b"), QStringLiteral("draft b"));
    Outbox outbox;
    // Registers a body under chat "a", which makes it pending in the outbox.
    outbox.body(QStringLiteral("a"), QStringLiteral("k"), [] { return QJsonObject(); });
    PartWrites::setOutbox(*workspace, outbox);

    // "b" goes first, to show that removing another chat leaves the open chat's selection, status
    // and notice alone.
    workspace->remove(QStringLiteral("b"));
    EXPECT_EQ(workspace->openChat().selected(), QStringLiteral("a"));
    EXPECT_EQ(workspace->openChat().status(), QStringLiteral("Working"));
    EXPECT_EQ(workspace->alerts().noticeChat(), QStringLiteral("a"));
    // Typing only scheduled a write. The removal writes without any clock time, so the deleted
    // draft does not stay in the store for the length of the delay.
    ASSERT_EQ(log->calls.size(), 1) << "written at once";

    workspace->remove(QStringLiteral("a"));
    EXPECT_FALSE(workspace->alerts().notice());
    EXPECT_FALSE(workspace->alerts().noticeChat());
    EXPECT_FALSE(workspace->openChat().selected());
    EXPECT_TRUE(workspace->openChat().status().isEmpty());
    EXPECT_FALSE(sheets.transfersOpen());
    EXPECT_FALSE(sheets.toolsOpen());
    EXPECT_TRUE(workspace->drafts().entries().isEmpty());
    EXPECT_TRUE(workspace->delivery().waiting().isEmpty());
    EXPECT_TRUE(workspace->delivery().outbox().pending().isEmpty());
    EXPECT_TRUE(workspace->chatList().chats().isEmpty());
    ASSERT_EQ(log->calls.size(), 2);
    // Keeping is still on, so the last removal writes a snapshot without entries, not an empty
    // optional.
    EXPECT_TRUE(log->calls[1]->entries().isEmpty());
    EXPECT_TRUE(clock.pendingDelays().isEmpty()) << "nothing left to save later";
}

TEST_F(WorkspaceLoadingTest, UpdateMergesByIdAndIgnoresOlderRevisions)
{
    struct Row
    {
        const char* name;
        std::optional<qint64> stored;
        std::optional<qint64> incoming;
        bool replaced;
    };
    // Only a lower revision is refused: 4 does not replace 5, but another 5 does. If either side
    // has no revision there is nothing to compare, and the incoming record wins.
    const Row rows[] = {
        {"older", 5, 4, false},
        {"same", 5, 5, true},
        {"newer", 5, 6, true},
        {"stored has none", {}, 4, true},
        {"incoming has none", 5, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // "a" stands between two others, so the check on the ids also shows that an update keeps
        // the chat's place.
        PartWrites::setChats(*workspace,
                             {chatRecord(QStringLiteral("x")),
                              chatRecord(QStringLiteral("a"), row.stored, QStringLiteral("Stored")),
                              chatRecord(QStringLiteral("y"))});
        workspace->chatList().update(
            chatRecord(QStringLiteral("a"), row.incoming, QStringLiteral("Incoming")));
        EXPECT_EQ(idsOf(workspace->chatList().chats()),
                  (QStringList{QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("y")}));
        EXPECT_EQ(workspace->chatList().chats()[1].title(),
                  row.replaced ? QStringLiteral("Incoming") : QStringLiteral("Stored"));
    }

    // An unknown id is put at the front, which makes four chats. A record with an empty id is
    // ignored, so the count stays at four.
    workspace->chatList().update(chatRecord(QStringLiteral("new")));
    EXPECT_EQ(workspace->chatList().chats().first().id(), QStringLiteral("new"));
    workspace->chatList().update(chatRecord(QString()));
    EXPECT_EQ(workspace->chatList().chats().size(), 4);
}

} // namespace
