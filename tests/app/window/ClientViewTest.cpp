/*
 * Checks ClientView, which keeps the open sheet, the narrowing of the chat list by project and
 * device, and the questions asked before deleting or signing out. Tests act on the view or on the
 * workspace beneath it and then read both, because filter, query, selection and notices live in
 * the workspace. Incoming links and the notice timeout are tested after start(), and time is moved
 * by advancing the fixture's clock. WindowWorkTest adds a websocket endpoint and counts list
 * reloads and feed connections as the window's phase, the network path or the open chat changes.
 */
#include "tests/app/window/WindowFixture.h"

#include "app/window/NoticeBarWidget.h"
#include "client/api/VudiAPI.h"
#include "tests/support/AsRead.h"

#include <QUuid>

namespace {

// The window's narrowing before a sheet ends, and what it is afterwards.
struct Narrowing
{
    std::optional<QString> project;
    std::optional<QString> device;
    QString filter;
    QString query;
    std::optional<QString> selected;
    QStringList projects;
    // Rows that leave this out expect the window to stay on the sidebar.
    ClientView::Column column = ClientView::Column::sidebar;

    // Compares every field, so a narrowing that wrongly survives or vanishes fails the row.
    friend bool operator==(const Narrowing&, const Narrowing&) = default;
};

// Prints a mismatch field by field, with "-" for an absent value so that it differs from an empty
// string.
void PrintTo(const Narrowing& state, std::ostream* out)
{
    *out << "project=" << state.project.value_or(u"-"_s).toStdString()
         << " device=" << state.device.value_or(u"-"_s).toStdString()
         << " filter=" << state.filter.toStdString() << " query=" << state.query.toStdString()
         << " selected=" << state.selected.value_or(u"-"_s).toStdString()
         << " projects=" << state.projects.join(u',').toStdString()
         << " column=" << int(state.column);
}

struct FinishRow
{
    const char* name;
    // nullopt is a cancelled sheet. An empty object is an answer that cannot be opened, and that
    // leads to a reload.
    std::optional<QJsonObject> record;
    Narrowing after;
    // The lists are reloaded because the record could not be opened.
    bool reloads = false;
};

void PrintTo(const FinishRow& row, std::ostream* out)
{
    *out << row.name;
}

// Project, device, filter and query all differ from their cleared values, so each reset becomes
// visible.
const Narrowing before{u"p1"_s, u"d1"_s, u"Voda"_s, u"abc"_s, u"c0"_s, {u"p1"_s}};

// A record with a name key and no mode is a project, even when the name is null; the others are
// chats. A project clears the device and the filter but keeps query and selection, and it joins
// the list if it is new: p3 gives p1, p3. A chat also clears project and query, becomes selected
// and moves to the detail column. Without an id nothing changes and the lists are reloaded.
const FinishRow finishRows[] = {
    {"cancelled", std::nullopt, before},
    {"new project",
     QJsonObject{{u"id"_s, u"p2"_s}, {u"name"_s, u"Two"_s}},
     {u"p2"_s, std::nullopt, u"All"_s, u"abc"_s, u"c0"_s, {u"p1"_s, u"p2"_s}}},
    {"listed project",
     QJsonObject{{u"id"_s, u"p1"_s}, {u"name"_s, u"Renamed"_s}},
     {u"p1"_s, std::nullopt, u"All"_s, u"abc"_s, u"c0"_s, {u"p1"_s}}},
    {"chat",
     QJsonObject{{u"id"_s, u"c9"_s}, {u"title"_s, u"Nine"_s}},
     {std::nullopt, std::nullopt, u"All"_s, u""_s, u"c9"_s, {u"p1"_s}, ClientView::Column::detail}},
    {"name and mode is a chat",
     QJsonObject{{u"id"_s, u"c8"_s}, {u"name"_s, u"x"_s}, {u"mode"_s, u"chat"_s}},
     {std::nullopt, std::nullopt, u"All"_s, u""_s, u"c8"_s, {u"p1"_s}, ClientView::Column::detail}},
    {"null name still marks a project",
     QJsonObject{{u"id"_s, u"p3"_s}, {u"name"_s, QJsonValue()}},
     {u"p3"_s, std::nullopt, u"All"_s, u"abc"_s, u"c0"_s, {u"p1"_s, u"p3"_s}}},
    {"chat without id", QJsonObject{{u"title"_s, u"Lost"_s}}, before, true},
    {"project without id", QJsonObject{{u"name"_s, u"Lost"_s}}, before, true},
    {"empty answer", QJsonObject{}, before, true},
};

class FinishTest : public WindowFixture, public testing::WithParamInterface<FinishRow>
{
protected:
    // Gathers the state from the view, the chat list and the open chat. The order has to match the
    // members of Narrowing.
    Narrowing state() const
    {
        QStringList projects;
        for (const Record& project : workspace->chatList().projects())
            projects.append(project.id());
        return {view->project(),
                view->deviceFilter(),
                workspace->chatList().filter(),
                workspace->chatList().query(),
                workspace->openChat().selected(),
                projects,
                view->column()};
    }
};

TEST_P(FinishTest, EndsTheSheetAndOpensWhatItReturned)
{
    const FinishRow& row = GetParam();
    PartWrites::setProjects(*workspace, {record({{u"id"_s, u"p1"_s}, {u"name"_s, u"One"_s}})});
    PartWrites::setChats(*workspace, {chatRecord(u"c0"_s)});
    view->setProject(before.project);
    view->setDeviceFilter(before.device);
    workspace->chatList().setFilter(before.filter);
    workspace->chatList().setQuery(before.query);
    workspace->openChat().select(before.selected);
    // Some sheet must be open, or the check that finish() closes it would prove nothing.
    view->setSheet(Sheet::settings(chatRecord(u"c0"_s)));

    // Keeps a cancelled sheet apart from an empty record: only the first becomes nullopt.
    view->finish(row.record ? std::optional(Record(*row.record)) : std::nullopt);

    EXPECT_EQ(view->sheet(), std::nullopt);
    EXPECT_EQ(state(), row.after);
    // Holds for the rows that open a chat. That chat must now be listed, ahead of c0.
    if (row.after.selected != before.selected) {
        ASSERT_FALSE(workspace->chatList().chats().isEmpty());
        EXPECT_EQ(workspace->chatList().chats().first().id(), *row.after.selected);
    }
    // True when a request arrives within the limit. A row that reloads gets a generous limit and
    // normally returns early; a row that must not reload waits the whole time, so its limit is
    // short.
    EXPECT_EQ(vudi.waitForRequests(1, row.reloads ? 5000 : 200), row.reloads);
}

INSTANTIATE_TEST_SUITE_P(Records, FinishTest, testing::ValuesIn(finishRows));

class ClientViewTest : public WindowFixture
{
protected:
    // A new random id under this server's own origin, so that two links differ and both are
    // accepted.
    QString chatLink() const
    {
        return vudi.originText() + u"/c/"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
};

TEST_F(ClientViewTest, ALinkWaitsForTheOpenSheetAndOnlyTheLastOneOpens)
{
    view->start();
    view->setSheet(Sheet(u"preferences"_s));
    const QString first = chatLink();
    const QString last = chatLink();
    // There is room for one waiting link, so the second replaces the first. While a sheet is open,
    // showLinkIfReady() leaves the link where it is.
    incoming = QUrl(first);
    view->showLinkIfReady();
    incoming = QUrl(last);
    view->showLinkIfReady();
    EXPECT_EQ(view->sheet(), Sheet(u"preferences"_s));
    EXPECT_TRUE(incoming.has_value());

    // Closing the sheet is enough to open the waiting link; showLinkIfReady() is not called again.
    view->setSheet(std::nullopt);

    EXPECT_EQ(view->sheet(), Sheet::openLink(last));
    EXPECT_EQ(incoming, std::nullopt);
}

TEST_F(ClientViewTest, ALinkOfAnotherServerIsReportedAndConsumed)
{
    // A foreign host, a foreign scheme and text that is no address at all are answered with the
    // same message.
    const char* links[] = {"https://elsewhere.example/c/0b6f7d3e-1c2a-4f5b-9d8e-7a6b5c4d3e2f",
                           "velquarin-code://chat/7f1c", "not a link"};
    view->start();
    for (const char* link : links) {
        SCOPED_TRACE(link);
        // Clears the message of the previous link, which would otherwise satisfy this round's
        // check.
        workspace->alerts().dismissError();
        incoming = QUrl(QString::fromUtf8(link));
        view->showLinkIfReady();
        EXPECT_EQ(view->sheet(), std::nullopt);
        EXPECT_EQ(workspace->alerts().error(),
                  u"Use a chat or draft link from your signed-in server."_s);
        // The link is used up although nothing opened, so it is not reported a second time.
        EXPECT_EQ(incoming, std::nullopt);
    }
}

TEST_F(ClientViewTest, ALinkWaitingAtStartOpensOnceShown)
{
    const QString link = chatLink();
    incoming = QUrl(link);
    // Nothing opens before start(), even though the link is already there.
    EXPECT_EQ(view->sheet(), std::nullopt);
    view->start();
    EXPECT_EQ(view->sheet(), Sheet::openLink(link));
}

TEST_F(ClientViewTest, TheNoticeClearsEightSecondsAfterTheLatestOne)
{
    view->start();
    PartWrites::setChats(*workspace, {chatRecord(u"c1"_s)});
    workspace->alerts().showNotice(u"c1"_s, ChatNotice::complete);
    // Lets the view take up the notice before the clock moves, so that the five seconds count
    // towards its timeout.
    settle();
    clock.advance(std::chrono::seconds(5));
    settle();
    ASSERT_TRUE(workspace->alerts().notice().has_value());

    workspace->alerts().showNotice(u"c1"_s, ChatNotice::failed);
    settle();
    clock.advance(std::chrono::seconds(5));
    settle();
    // Ten seconds after the first notice but only five after the second, so it must still show.
    // Three more make eight, and it goes.
    EXPECT_EQ(workspace->alerts().notice(), ChatNotice(ChatNotice::failed));
    clock.advance(std::chrono::seconds(3));
    settle();
    EXPECT_EQ(workspace->alerts().notice(), std::nullopt);
}

TEST_F(ClientViewTest, TheNoticeBarNeedsItsChatListed)
{
    PartWrites::setChats(*workspace, {chatRecord(u"c1"_s)});
    workspace->alerts().showNotice(u"c2"_s, ChatNotice::waiting);
    // The notice itself exists, but its chat c2 is not in the list.
    EXPECT_EQ(view->noticeChat(), std::nullopt);
    workspace->alerts().showNotice(u"c1"_s, ChatNotice::waiting);
    ASSERT_TRUE(view->noticeChat().has_value());
    EXPECT_EQ(view->noticeChat()->id(), u"c1"_s);
    workspace->alerts().dismissNotice();
    EXPECT_EQ(view->noticeChat(), std::nullopt);
}

TEST_F(ClientViewTest, TheNoticeBarShowsOnceItsChatIsListedAndGoesWithTheNotice)
{
    NoticeBarWidget bar(*view);
    workspace->alerts().showNotice(u"c1"_s, ChatNotice::waiting);
    // There is no settle() between these steps: the bar has to follow both the list and the notice
    // immediately.
    EXPECT_TRUE(bar.isHidden());
    PartWrites::setChats(*workspace, {chatRecord(u"c1"_s)});
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(view->notice(), ChatNotice(ChatNotice::waiting));
    // A list without c1 hides the bar, while the notice remains until it is dismissed below.
    PartWrites::setChats(*workspace, {chatRecord(u"c2"_s)});
    EXPECT_TRUE(bar.isHidden());
    PartWrites::setChats(*workspace, {chatRecord(u"c1"_s)});
    workspace->alerts().dismissNotice();
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(view->notice(), std::nullopt);
}

TEST_F(ClientViewTest, OpeningTheNoticeShowsItsChatWithoutNarrowing)
{
    PartWrites::setChats(*workspace, {chatRecord(u"c1"_s, std::nullopt, u"One"_s)});
    workspace->alerts().showNotice(u"c1"_s, ChatNotice::waiting);
    view->viewSessions(u"d1"_s);
    // Set after viewSessions(), which clears the query itself. openNotice() then has device,
    // filter and query to undo.
    workspace->chatList().setQuery(u"zz"_s);

    view->openNotice();

    EXPECT_EQ(workspace->alerts().notice(), std::nullopt);
    EXPECT_EQ(workspace->openChat().selected(), u"c1"_s);
    EXPECT_EQ(workspace->chatList().filter(), u"All"_s);
    EXPECT_EQ(workspace->chatList().query(), QString());
    EXPECT_EQ(view->deviceFilter(), std::nullopt);
    EXPECT_EQ(view->column(), ClientView::Column::detail);
}

// Device and project exclude each other here: choosing the device drops project p1 along with the
// query, sets the filter and closes the sheet.
TEST_F(ClientViewTest, ViewingAComputersSessionsNarrowsToIt)
{
    view->setProject(u"p1"_s);
    workspace->chatList().setQuery(u"abc"_s);
    view->setSheet(Sheet(u"computers"_s));
    view->viewSessions(u"d7"_s);
    EXPECT_EQ(view->sheet(), std::nullopt);
    EXPECT_EQ(view->project(), std::nullopt);
    EXPECT_EQ(view->deviceFilter(), u"d7"_s);
    EXPECT_EQ(workspace->chatList().filter(), u"Voda"_s);
    EXPECT_EQ(workspace->chatList().query(), QString());
}

TEST_F(ClientViewTest, NewChatStartsInTheProjectInView)
{
    view->newChat();
    EXPECT_EQ(view->sheet(), Sheet::newChat(std::nullopt));
    view->setProject(u"p4"_s);
    view->newChat();
    // The project in view is carried into the sheet, while the sheet's id stays the same with or
    // without one.
    EXPECT_EQ(view->sheet()->project(), u"p4"_s);
    EXPECT_EQ(view->sheet()->id(), u"create"_s);
}

TEST_F(ClientViewTest, SheetIdentities)
{
    // Of these sheets, only the one that manages a project has an id that depends on its content:
    // p9 gives "manage-p9".
    const struct
    {
        Sheet sheet;
        const char* id;
    } rows[] = {
        {Sheet::newChat(u"p1"_s), "create"},
        {Sheet::settings(chatRecord(u"c1"_s)), "modify"},
        {Sheet::manageProject(record({{u"id"_s, u"p9"_s}})), "manage-p9"},
        {Sheet::openLink(u"x"_s), "link"},
        {Sheet(u"computers"_s), "computers"},
        {Sheet(u"project"_s), "project"},
        {Sheet(u"preferences"_s), "preferences"},
        {Sheet(u"projects"_s), "projects"},
        {Sheet(u"library"_s), "library"},
        {Sheet(u"team"_s), "team"},
        {Sheet(u"tools"_s), "tools"},
        {Sheet(u"inbox"_s), "inbox"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.sheet.id(), QString::fromUtf8(row.id));
}

TEST_F(ClientViewTest, TheOpenChatCoveringItselfMakesTheWindowModal)
{
    EXPECT_FALSE(view->modal());
    // The tools belong to c1, which is not selected yet, so they cover nothing. Selecting c1 is
    // what makes them count.
    view->sheets().setToolsOpen(u"c1"_s);
    EXPECT_FALSE(view->covered());
    workspace->openChat().select(u"c1"_s);
    EXPECT_TRUE(view->covered());
    view->sheets().setToolsOpen(std::nullopt);
    view->sheets().setTransfersOpen(u"c1"_s);
    EXPECT_TRUE(view->modal());
    view->sheets().setTransfersOpen(std::nullopt);
    EXPECT_FALSE(view->modal());
    // A sheet of the window makes it modal too, without any chat being covered.
    view->setSheet(Sheet(u"tools"_s));
    EXPECT_TRUE(view->modal());
}

TEST_F(ClientViewTest, TheDeleteQuestionNamesTheChat)
{
    // The name falls back from the title to the last message and then to "New chat". The last row
    // shows that an empty title counts as missing.
    const struct
    {
        QJsonObject chat;
        QString message;
    } rows[] = {
        {{{u"id"_s, u"c1"_s}, {u"title"_s, u"Plan"_s}, {u"lastMessage"_s, u"hi"_s}},
         u"Delete \u201CPlan\u201D and any workspace files owned by this chat? This cannot be "
         u"undone."_s},
        {{{u"id"_s, u"c1"_s}, {u"lastMessage"_s, u"hi"_s}},
         u"Delete \u201Chi\u201D and any workspace files owned by this chat? This cannot be "
         u"undone."_s},
        {{{u"id"_s, u"c1"_s}, {u"title"_s, u""_s}},
         u"Delete \u201CNew chat\u201D and any workspace files owned by this chat? This cannot be "
         u"undone."_s},
    };
    for (const auto& row : rows)
        EXPECT_EQ(asRead(ClientView::deletionMessage(Record(row.chat))), row.message);
}

TEST_F(ClientViewTest, DeletingAsksFirstAndThenDeletesOnTheServer)
{
    vudi.on("DELETE", u"/api/chats/c1", FakeReply::json(200, QJsonObject{}));
    PartWrites::setChats(*workspace, {chatRecord(u"c1"_s), chatRecord(u"c2"_s)});
    workspace->openChat().select(u"c1"_s);

    // perform() only raises the question. Dropping it with setDeletion(nullopt) must leave both
    // chats listed and send nothing.
    view->perform(RowMenu::remove, chatRecord(u"c2"_s));
    ASSERT_TRUE(view->deletion().has_value());
    view->setDeletion(std::nullopt);
    EXPECT_EQ(workspace->chatList().chats().size(), 2);
    EXPECT_TRUE(vudi.requests().isEmpty());

    view->perform(RowMenu::remove, chatRecord(u"c1"_s));
    view->confirmDeletion();
    // The question closes at once; the row leaves the list later, which is why the next check
    // waits.
    EXPECT_EQ(view->deletion(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return workspace->chatList().chats().size() == 1; }));
    EXPECT_EQ(workspace->chatList().chats().first().id(), u"c2"_s);
    // The deleted chat was the open one, so the selection has to go with it.
    EXPECT_EQ(workspace->openChat().selected(), std::nullopt);
    EXPECT_EQ(vudi.requestsTo(u"/api/chats/c1").size(), 1);
}

TEST_F(ClientViewTest, SigningOutAsksFirst)
{
    view->setLogoutPrompt(true);
    // Raising the prompt must not sign out; confirmLogout() does that and takes the prompt down.
    EXPECT_EQ(logouts, 0);
    view->confirmLogout();
    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(view->logoutPrompt());
}

TEST_F(ClientViewTest, ThisMacOpensItsWindow)
{
    view->openThisMac();
    EXPECT_EQ(opened, QStringList{u"this-mac"_s});
}

class WindowWorkTest : public WindowFixture
{
protected:
    // Counts closed connections as well: a test that replaced one feed with another expects 2.
    int feeds() const { return int(feed->clients().size()); }

    // Registered before the test body runs, so the endpoint exists by the time start() connects.
    FakeSocketEndpoint* feed = vudi.websocket(u"/api/ws");
};

TEST_F(WindowWorkTest, ActivationReloadsAndFollowsWhileInactiveSavesDrafts)
{
    auto saver = std::make_shared<SaverLog>();
    keepDraftsWith(saver);
    // Already active when start() runs, which together must give one reload, not one for each
    // call.
    view->setPhase(ClientView::Phase::active);
    view->start();
    ASSERT_TRUE(waitUntil([&] { return !workspace->chatList().loading(); }));
    ASSERT_TRUE(feed->waitForClients(1));
    EXPECT_EQ(reloads(), 1);

    type(u"c1"_s, u"half a thought"_s);
    view->setPhase(ClientView::Phase::inactive);
    // Leaving the active phase is what saves the draft typed just before.
    ASSERT_TRUE(waitUntil([&] { return saver->calls.size() == 1; }));
    // No live-feed connection stays open while the window is not active.
    ASSERT_TRUE(feed->lastClient()->waitForDisconnected());

    // Passing through the background must not add work: the return to active brings one more
    // reload and one more connection.
    view->setPhase(ClientView::Phase::background);
    view->setPhase(ClientView::Phase::active);
    ASSERT_TRUE(feed->waitForClients(2));
    ASSERT_TRUE(waitUntil([&] { return reloads() == 2; }));
    // A surplus reload or connection would arrive after the waits above, so the totals are checked
    // again once things are quiet.
    settle();
    EXPECT_EQ(reloads(), 2);
    EXPECT_EQ(feeds(), 2);
}

TEST_F(WindowWorkTest, ANetworkChangeReloadsAndReconnectsOnceWhileActive)
{
    view->setPhase(ClientView::Phase::active);
    view->start();
    // The first path reported only sets the starting point; it does not count as a change.
    path->send(true, {u"wifi"_s});
    ASSERT_TRUE(feed->waitForClients(1));
    ASSERT_TRUE(waitUntil([&] { return reloads() == 1; }));

    // A different interface is a change although the network was up all along. It replaces the
    // feed and reloads the lists once.
    path->send(true, {u"wiredEthernet"_s});
    ASSERT_TRUE(feed->waitForClients(2));
    ASSERT_TRUE(waitUntil([&] { return reloads() == 2; }));
    // The same path again is no change.
    path->send(true, {u"wiredEthernet"_s});
    settle();
    EXPECT_EQ(reloads(), 2);
    EXPECT_EQ(feeds(), 2);
}

TEST_F(WindowWorkTest, ANetworkChangeWhileInactiveWaitsForActivation)
{
    view->start();
    // Two different paths arrive while the window is inactive. They are not saved up: activation
    // later brings a single reload and a single connection.
    path->send(true, {u"wifi"_s});
    path->send(true, {u"wiredEthernet"_s});
    settle();
    EXPECT_EQ(reloads(), 0);
    EXPECT_EQ(feeds(), 0);

    view->setPhase(ClientView::Phase::active);
    ASSERT_TRUE(feed->waitForClients(1));
    ASSERT_TRUE(waitUntil([&] { return reloads() == 1; }));
    settle();
    EXPECT_EQ(reloads(), 1);
    EXPECT_EQ(feeds(), 1);
}

TEST_F(WindowWorkTest, AnotherChatRestartsTheFeed)
{
    // The reload on start fetches the list from the server, so c1 has to be in the reply as well
    // as under its own address.
    const QJsonObject c1 = chatRecord(u"c1"_s).fields();
    vudi.on("GET", u"/api/chats"_s,
            FakeReply::json(200, QJsonObject{{u"chats"_s, QJsonArray{c1}}}));
    vudi.on("GET", u"/api/chats/c1"_s,
            FakeReply::json(200, QJsonObject{{u"chat"_s, c1}, {u"posts"_s, QJsonArray()}}));
    view->setPhase(ClientView::Phase::active);
    view->start();
    // The first load has to be over before the selection, so that the reload counted below is
    // clearly the one from start().
    ASSERT_TRUE(waitUntil([&] { return !workspace->chatList().loading(); }));
    ASSERT_TRUE(feed->waitForClients(1));
    workspace->openChat().select(u"c1"_s);
    ASSERT_TRUE(feed->waitForClients(2));
    // Watching another device restarts the feed as well, with the selected chat unchanged.
    workspace->openChat().watchDevice(u"d1"_s);
    ASSERT_TRUE(feed->waitForClients(3));
    settle();
    // Each change replaced the connection before it; none reloaded the lists.
    for (FakeSocketClient* replaced : feed->clients().first(2))
        EXPECT_TRUE(replaced->waitForDisconnected());
    EXPECT_TRUE(feed->lastClient()->isConnected());
    EXPECT_EQ(reloads(), 1);
    EXPECT_EQ(feeds(), 3);
}

TEST_F(WindowWorkTest, OneSearchPerSettledQuery)
{
    vudi.on("POST", u"/api/chats/search",
            FakeReply::json(
                200, QJsonObject{{u"matches"_s, QJsonArray{QJsonObject{{u"chatId"_s, u"c4"_s}}}}}));
    view->start();
    // Each text stands for only 100 ms before the next one replaces it, too short for a search.
    for (const QString& typed : {u"p"_s, u"pl"_s, u"pla"_s, u"plan"_s}) {
        workspace->chatList().setQuery(typed);
        settle();
        clock.advance(std::chrono::milliseconds(100));
        settle();
    }
    // "plan" has now stood for 100 + 350 = 450 ms, long enough for a single search.
    clock.advance(std::chrono::milliseconds(350));
    ASSERT_TRUE(waitUntil([&] { return workspace->chatList().hits().contains(u"c4"_s); }));
    const QList<FakeRequest> searches = vudi.requestsTo(u"/api/chats/search");
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches.first().json().value(u"query"_s).toString(), u"plan"_s);
}

TEST_F(ClientViewTest, TheProjectsSectionRemembersItsStatePerServerAndAccount)
{
    // Built from the server's origin and the account id u1, so another server or account has its
    // own state.
    const QString key = u"sidebar.projects."_s + vudi.originText() + u".u1"_s;
    EXPECT_EQ(view->projectsKey(), key);
    // Only false itself or the text "false" closes the section. A plain toBool() would not do,
    // because it turns the number 0 into false as well.
    const struct
    {
        const char* name;
        QVariant stored;
        bool open;
    } rows[] = {
        {"nothing stored", QVariant(), true},
        {"false", QVariant(false), false},
        {"true", QVariant(true), true},
        {"false as the settings file writes it", QVariant(u"false"_s), false},
        {"a number", QVariant(0), true},
        {"other text", QVariant(u"no"_s), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An invalid value stands for nothing stored, so the key is removed; setting it would not
        // test an absent entry.
        if (row.stored.isValid())
            preferences.setValue(key, row.stored);
        else
            preferences.remove(key);
        view->restoreProjectsOpen();
        EXPECT_EQ(view->projectsOpen(), row.open);
    }
    // The setter writes straight away, and as a bool rather than as text.
    view->setProjectsOpen(false);
    EXPECT_EQ(preferences.value(key), QVariant(false));
    view->setProjectsOpen(true);
    EXPECT_EQ(preferences.value(key), QVariant(true));
}

} // namespace
