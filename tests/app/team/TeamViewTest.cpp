/*
 * Drives TeamView without any widget, from the server's answers to the state a home would draw. A
 * refresh reads the status, then coworkers, attention and tasks; the tests pin that order, the
 * stop after a status without enabled, what a failed read empties and which message remains. The
 * routing tests hand attention items to a refreshed view and look either at its page or at the
 * chat given to the opener. The last table checks the words made from a record.
 */
#include "app/team/TeamView.h"
#include "app/team/TeamWords.h"
#include "tests/app/team/TeamFixture.h"

namespace TeamViewTestLocal {

class TeamViewTest : public TeamFixture
{
protected:
    std::unique_ptr<TeamView> refreshed(int panel = TeamView::Roster)
    {
        auto view = std::make_unique<TeamView>(request(), panel);
        awaitTask(view->refresh());
        return view;
    }
};

TEST_F(TeamViewTest, ReadsStatusCoworkersAttentionAndTasksInThatOrder)
{
    answerTeam();
    // Leaves out whatever the set-up asked for, so the list below is this refresh alone.
    forgetRequests();
    const auto view = refreshed();

    EXPECT_EQ(paths(), (QStringList{u"GET /api/tavro/status"_s, u"GET /api/agents"_s,
                                    u"GET /api/attention"_s, u"GET /api/agent-tasks"_s}));
    // Index 2 is the attention request; paths() drops the query, so it is checked here.
    EXPECT_EQ(received().at(2).query.value(u"include"_s),
              u"device,rooms,memories,check_ins,watches,routines,actions"_s);
    ASSERT_EQ(view->agents().size(), 2);
    EXPECT_EQ(view->agents().at(0).id(), leadId);
    EXPECT_EQ(view->agents().at(1).id(), specialistId);
    EXPECT_EQ(view->inbox().size(), 1);
    EXPECT_EQ(view->tasks().size(), 1);
    EXPECT_TRUE(view->enabled());
    EXPECT_TRUE(view->team());
    EXPECT_FALSE(view->loading());
    EXPECT_EQ(view->problem(), std::nullopt);
    EXPECT_EQ(view->inboxTitle(), u"Inbox · 1"_s);
}

TEST_F(TeamViewTest, AStatusWithoutEnabledEmptiesTheListsAndAsksNothingMore)
{
    answerTeam();
    // The lists are filled first, so that finding them empty later shows they were cleared and not
    // just unset.
    auto view = refreshed();
    ASSERT_EQ(view->agents().size(), 2);

    vudi.on("GET", u"/api/tavro/status"_s, FakeReply::json(200, teamObject(R"({"team": true})")));
    forgetRequests();
    awaitTask(view->refresh());

    EXPECT_EQ(paths(), QStringList{u"GET /api/tavro/status"_s});
    // The gate is kept here, with enabled false, because the status itself was read; after a
    // failed request it is empty.
    ASSERT_TRUE(view->gate());
    EXPECT_FALSE(view->enabled());
    EXPECT_TRUE(view->agents().isEmpty());
    EXPECT_TRUE(view->inbox().isEmpty());
    EXPECT_TRUE(view->tasks().isEmpty());
    EXPECT_EQ(view->inboxTitle(), u"Inbox · 0"_s);
}

// Which request fails, with which status; only a 401 ends the sign-in, and nothing of the
// failed refresh is kept.
struct FailureCase
{
    // Becomes the suffix of the test's name, which may hold letters, digits and underscores only.
    const char* name;
    const char* path;
    int status;
    int expirations;
};

class TeamViewFailureTest : public TeamViewTest, public testing::WithParamInterface<FailureCase>
{};

TEST_P(TeamViewFailureTest, AFailedRequestEmptiesTheGateAndEveryList)
{
    const FailureCase& failure = GetParam();
    answerTeam();
    auto view = refreshed();
    ASSERT_EQ(view->agents().size(), 2);

    // Replaces one answer and leaves the rest working: when the tasks fail, status, coworkers and
    // attention have already been read again, and still the gate and the lists must end up empty.
    vudi.on("GET", QString::fromLatin1(failure.path),
            FakeReply::error(failure.status, u"The team is resting."_s, u"resting"_s));
    awaitTask(view->refresh());

    EXPECT_EQ(view->gate(), std::nullopt);
    EXPECT_TRUE(view->agents().isEmpty());
    EXPECT_TRUE(view->inbox().isEmpty());
    EXPECT_TRUE(view->tasks().isEmpty());
    EXPECT_FALSE(view->loading());
    ASSERT_TRUE(view->problem());
    EXPECT_EQ(expired, failure.expirations);
}

// A 401 is tried on the first, second and last request, each expecting one expiry; 500, 503 and
// 404 expect none.
INSTANTIATE_TEST_SUITE_P(
    Requests, TeamViewFailureTest,
    testing::Values(FailureCase{"status_refused", "/api/tavro/status", 500, 0},
                    FailureCase{"status_unauthorised", "/api/tavro/status", 401, 1},
                    FailureCase{"agents_unauthorised", "/api/agents", 401, 1},
                    FailureCase{"attention_refused", "/api/attention", 503, 0},
                    FailureCase{"tasks_unauthorised", "/api/agent-tasks", 401, 1},
                    FailureCase{"tasks_missing", "/api/agent-tasks", 404, 0}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(TeamViewTest, OnlyASuccessfulStatusClearsTheProblem)
{
    answerTeam();
    vudi.on("GET", u"/api/agents"_s, FakeReply::error(500, u"Agents are down."_s, u"down"_s));
    auto view = refreshed();
    ASSERT_EQ(view->problem(), u"Agents are down."_s);

    // The status succeeds again but a later read fails: the new failure replaces the line.
    vudi.on("GET", u"/api/attention"_s, FakeReply::error(500, u"Attention is down."_s, u"x"_s));
    // The coworkers answer again, so the refresh gets as far as the attention request before it
    // fails.
    vudi.on("GET", u"/api/agents"_s,
            FakeReply::json(200, QJsonObject{{u"agents"_s, QJsonArray{leadAgent()}}}));
    awaitTask(view->refresh());
    EXPECT_EQ(view->problem(), u"Attention is down."_s);

    answerTeam();
    awaitTask(view->refresh());
    EXPECT_EQ(view->problem(), std::nullopt);
}

// Where an attention item leads, by what it names and whether the team features are on.
struct RouteCase
{
    const char* name;
    const char* item;
    bool team;
    std::optional<ServerPage> page;
    bool opensChat;
};

class TeamViewRouteTest : public TeamViewTest, public testing::WithParamInterface<RouteCase>
{};

TEST_P(TeamViewRouteTest, AnAttentionItemOpensItsTaskItsChatOrTheInbox)
{
    const RouteCase& route = GetParam();
    answerTeam(route.team ? teamObject(R"({"enabled": true, "team": true})")
                          : teamObject(R"({"enabled": true})"));
    // Makes teamChatId a chat the workspace lists; the id "other" in the table is not among them.
    PartWrites::setChats(*workspace, {Record(QJsonObject{{u"id"_s, teamChatId}})});
    auto view = refreshed();

    QByteArray item(route.item);
    // The table's literals carry placeholders for the ids. The search is case-sensitive, so the
    // keys taskId and chatId are left alone.
    item.replace("TASK", teamTaskId.toLatin1()).replace("CHAT", teamChatId.toLatin1());
    view->openItem(Record(QJsonDocument::fromJson(item).object()));

    if (route.opensChat) {
        ASSERT_EQ(finished.size(), 1);
        ASSERT_TRUE(finished.at(0));
        EXPECT_EQ(finished.at(0)->id(), teamChatId);
        EXPECT_EQ(view->page(), std::nullopt);
        return;
    }
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(view->page(), route.page);
}

// A named task wins over a chat. An unlisted chat falls back to Inbox with the team features on
// and to Attention without them; an item naming neither is tried without them.
INSTANTIATE_TEST_SUITE_P(
    Items, TeamViewRouteTest,
    testing::Values(RouteCase{"task_before_chat", R"({"taskId": "TASK", "chatId": "CHAT"})", true,
                              ServerPage(ServerPage::Kind::Task, teamTaskId), false},
                    RouteCase{"listed_chat", R"({"chatId": "CHAT"})", true, std::nullopt, true},
                    RouteCase{"unlisted_chat_with_team", R"({"chatId": "other"})", true,
                              ServerPage(ServerPage::Kind::Inbox), false},
                    RouteCase{"unlisted_chat_without_team", R"({"chatId": "other"})", false,
                              ServerPage(ServerPage::Kind::Attention), false},
                    RouteCase{"nothing_named", R"({"kind": "check_in"})", false,
                              ServerPage(ServerPage::Kind::Attention), false}),
    [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(TeamViewTest, ClosingAPageRefreshesTheHomeAndKeepsThePanel)
{
    answerTeam();
    // Starts on a panel other than the default Roster, so a reset on closing would be seen.
    auto view = refreshed(TeamView::Attention);
    view->review();
    ASSERT_EQ(view->page(), ServerPage(ServerPage::Kind::Inbox));

    forgetRequests();
    view->pageClosed();
    // The test gets nothing to await from pageClosed(). Four requests alone would be met while the
    // last answer is still pending, hence the check on loading as well.
    waitUntil([&] { return paths().size() == 4 && !view->loading(); });
    EXPECT_EQ(paths().at(0), u"GET /api/tavro/status"_s);
    EXPECT_EQ(view->page(), std::nullopt);
    EXPECT_EQ(view->panel(), TeamView::Attention);
}

struct WordCase
{
    const char* name;
    const char* record;
    QString waiting;
    QString kind;
    QString detail;
};

TEST(TeamWordsTest, WaitingCountsKindsAndDetails)
{
    // The detail can come from the request's title, the reason or the state; in the first row
    // "Pick" wins over "r". Kinds lose underscores and their own case, so CHECK_IN reads "Check
    // In". A count that is 0, a fraction, text or a flag gives no waiting words. An expectation of
    // {} is a null string, which equals an empty one.
    const std::vector<WordCase> cases{
        {"three waiting", R"({"needsYouCount": 3, "kind": "needs_decision",
           "request": {"title": "Pick"}, "reason": "r"})",
         u"3 waiting"_s, u"Needs Decision"_s, u"Pick"_s},
        {"none waiting",
         R"({"needsYouCount": 0, "kind": "CHECK_IN", "reason": "Late"})",
         {},
         u"Check In"_s,
         u"Late"_s},
        {"count missing", R"({"state": "blocked"})", {}, {}, u"blocked"_s},
        {"count not whole", R"({"needsYouCount": 2.5, "kind": "x"})", {}, u"X"_s, {}},
        {"count as text", R"({"needsYouCount": "4"})", {}, {}, {}},
        {"count as flag", R"({"needsYouCount": true})", {}, {}, {}},
    };
    for (const WordCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        const Record record(QJsonDocument::fromJson(QByteArray(entry.record)).object());
        EXPECT_EQ(TeamWords::waiting(record), entry.waiting);
        EXPECT_EQ(TeamWords::attentionKind(record), entry.kind);
        EXPECT_EQ(TeamWords::attentionDetail(record), entry.detail);
    }
}

} // namespace TeamViewTestLocal
