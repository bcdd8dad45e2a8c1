/*
 * Tests the chat tools' view model without widgets, against a fake server. The usual path is to
 * set the answers, load the view, ask for a command, and then inspect the confirmation and the
 * pending request or perform it. A command passes through two stages: a request method either
 * records a problem or leaves a pending request with a confirmation text, and perform() sends that
 * request and, once it is accepted, reads the chat again. Answers have to be in place before the
 * load or command that uses them. Several tests are tables whose rows each get a fresh view, with
 * the row's name traced on failure.
 */
#include "app/chattools/ChatToolsView.h"
#include "tests/app/chattools/ChatToolsFixture.h"

namespace ChatToolsViewTestLocal {

// Fields in extra replace the defaults of the same name, because insert() overwrites: passing a
// mode of "chat" turns the agent chat into a plain one. The default revision 4 is what a
// regenerate command is later expected to send.
QJsonObject agentChat(const QJsonObject& extra = {})
{
    QJsonObject chat{{u"id"_s, chatId}, {u"mode"_s, u"agent"_s}, {u"historyRevision"_s, 4}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        chat.insert(it.key(), it.value());
    return chat;
}

// Builds the body of a conversation read, with the chat nested beside siblings such as the goal or
// the run. The chat is inserted last, so it wins over a "chat" in rest.
QJsonObject answer(const QJsonObject& chat, const QJsonObject& rest = {})
{
    QJsonObject all = rest;
    all.insert(u"chat"_s, chat);
    return all;
}

// Tests copy this and change only the status, so the usage line stays "1200 tokens · 3 turns"
// throughout.
const QJsonObject activeGoal{
    {u"id"_s, goalId},          {u"chatId"_s, chatId},   {u"objective"_s, u"Ship the release"_s},
    {u"status"_s, u"active"_s}, {u"tokensUsed"_s, 1200}, {u"turns"_s, 3}};

class ChatToolsViewTest : public ChatToolsFixture
{
protected:
    // Takes two versions of the chat: opened is the record the view starts from, read is what the
    // server then answers. They differ unless a test passes both, which shows that the view
    // follows the answer. A failed load still returns the view, so tests look at problem()
    // themselves.
    std::unique_ptr<ChatToolsView> loaded(const QJsonObject& read,
                                          const QList<QJsonObject>& workers = {},
                                          const QJsonObject& opened = agentChat())
    {
        answerChat(read, workers);
        auto view = std::make_unique<ChatToolsView>(request(opened));
        awaitTask(view->load());
        return view;
    }
};

TEST_F(ChatToolsViewTest, ReadsTheChatWithItsNewestEntryThenItsWorkers)
{
    // The middle worker has no chatId and is dropped without a problem being reported, so three in
    // the answer become two in the view, in the order sent.
    const auto view = loaded(answer(agentChat()),
                             {fields(R"({"chatId": "w1", "name": "Scout", "status": "running"})"),
                              fields(R"({"name": "No chat"})"),
                              fields(R"({"chatId": "w2", "status": "needs_input"})")});
    EXPECT_EQ(sent(), QStringList({u"GET /api/chats/"_s + chatId,
                                   u"GET /api/chats/"_s + chatId + u"/agents"_s}));
    // Asks for a single entry, since only the newest one matters to these tools.
    EXPECT_EQ(vudi.requests().first().query.value(u"limit"_s), u"1"_s);
    ASSERT_EQ(view->workers().size(), 2);
    EXPECT_EQ(view->workers()[0].text(u"chatId"_s), u"w1"_s);
    EXPECT_EQ(view->workers()[1].text(u"chatId"_s), u"w2"_s);
    EXPECT_FALSE(view->problem());
}

TEST_F(ChatToolsViewTest, AVodaSessionHasNoWorkersToRead)
{
    const QJsonObject voda = agentChat({{u"execution"_s, QJsonObject{{u"kind"_s, u"device"_s}}}});
    // A worker is offered on purpose: the empty list then proves that the workers weren't
    // requested, not merely that there were none. The device chat is passed both as the opening
    // record and as the answer.
    const auto view = loaded(answer(voda), {fields(R"({"chatId": "w1"})")}, voda);
    EXPECT_EQ(sent(), QStringList({u"GET /api/chats/"_s + chatId}));
    EXPECT_TRUE(view->workers().isEmpty());
    EXPECT_FALSE(view->showsGoal());
    view->openPortal();
    ASSERT_TRUE(view->portal());
    EXPECT_EQ(view->portal()->kind(), ServerPage::Kind::VodaChat);
}

TEST_F(ChatToolsViewTest, AFailedReadKeepsWhatTheLastReadShowed)
{
    const auto view =
        loaded(answer(agentChat(), {{u"regenerate"_s, QJsonObject{{u"available"_s, true}}}}),
               {fields(R"({"chatId": "w1"})")});
    const QString key = view->regenerationKey();
    // Only the conversation read now fails. What the first load showed has to survive beside the
    // new problem text, including the key, so that a later regenerate still carries the same one.
    vudi.on("GET", u"/api/chats/"_s + chatId,
            FakeReply::error(500, u"The server is busy."_s, u"busy"_s));
    awaitTask(view->load());
    EXPECT_EQ(view->problem(), u"The server is busy."_s);
    EXPECT_TRUE(view->showsRegenerate());
    EXPECT_EQ(view->workers().size(), 1);
    EXPECT_EQ(view->regenerationKey(), key);
}

TEST_F(ChatToolsViewTest, AFailedWorkerReadHidesTheWorkers)
{
    const auto view = loaded(answer(agentChat()), {fields(R"({"chatId": "w1"})")});
    // Here the chat read succeeds and the second read fails. Unlike a failed conversation read,
    // this empties the list, so workers from the earlier load don't stay on screen.
    vudi.on("GET", u"/api/chats/"_s + chatId + u"/agents"_s,
            FakeReply::error(401, u"Sign in again."_s, u"unauthorized"_s));
    awaitTask(view->load());
    EXPECT_EQ(view->problem(), u"Sign in again."_s);
    EXPECT_TRUE(view->workers().isEmpty());
}

TEST_F(ChatToolsViewTest, TheRegenerationKeyChangesOnlyWithTheHistoryRevision)
{
    // An empty optional leaves historyRevision out of the answer altogether. Absent and 0 must
    // count as different, which the row from absent to 0 checks.
    struct Case
    {
        const char* name;
        std::optional<int> before;
        std::optional<int> after;
        bool renewed;
    };
    const Case cases[] = {
        {"the same revision", 4, 4, false},    {"a new revision", 4, 5, true},
        {"absent both times", {}, {}, false},  {"absent, then present", {}, 0, true},
        {"present, then absent", 4, {}, true},
    };
    // Builds the chat by hand because agentChat() would put in revision 4 even for the rows that
    // need it absent.
    const auto chatAt = [](std::optional<int> revision) {
        QJsonObject chat{{u"id"_s, chatId}, {u"mode"_s, u"agent"_s}};
        if (revision)
            chat.insert(u"historyRevision"_s, *revision);
        return answer(chat);
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto view = loaded(chatAt(test.before));
        // Taken after the first load, so the revision 4 of the record the view was opened with
        // plays no part in the comparison. For 4 then 5 the key must differ after the second load;
        // for 4 then 4 it must not.
        const QString key = view->regenerationKey();
        answerChat(chatAt(test.after));
        awaitTask(view->load());
        EXPECT_EQ(view->regenerationKey() != key, test.renewed);
    }
}

TEST_F(ChatToolsViewTest, OnlyTheNewestReadWritesItsAnswer)
{
    // Sets up the workers' answer too; the conversation's own answer is replaced just below.
    answerChat(answer(agentChat()));
    int reads = 0;
    vudi.on("GET", u"/api/chats/"_s + chatId, [&reads](const FakeRequest&) {
        ++reads;
        const QJsonObject title = agentChat({{u"title"_s, reads == 1 ? u"old"_s : u"new"_s}});
        const FakeReply reply = FakeReply::json(200, answer(title));
        // The first read is kept back while the second is answered at once, so the older answer
        // arrives last.
        return reads == 1 ? reply.held() : reply;
    });
    ChatToolsView view(request(agentChat()));
    QCoro::Task<void> first = view.load();
    // Makes sure the first load owns read number 1 before the second starts. Without this wait the
    // two could swap and the "old" title would go to the newer load.
    ASSERT_TRUE(waitUntil([this] { return vudi.heldCount() == 1; }));
    awaitTask(view.load());
    vudi.releaseAll();
    awaitTask(std::move(first));
    // The held read, the second read and the second load's workers make three. A fourth would mean
    // that the outdated load had gone on to ask for workers.
    EXPECT_EQ(vudi.requests().size(), 3);
    EXPECT_EQ(view.response().object(u"chat"_s).text(u"title"_s), u"new"_s);
}

TEST_F(ChatToolsViewTest, TheGoalSectionBelongsToAStandaloneAgentChat)
{
    struct Case
    {
        const char* name;
        QJsonObject chat;
        bool shown;
    };
    // Each row after the first changes or adds one field of the agent chat, so a failure points at
    // the condition that was lost. The view is opened with the plain agent chat in all rows, so
    // the outcome depends on what was read.
    const Case cases[] = {
        {"an agent chat", agentChat(), true},
        {"a plain chat", agentChat({{u"mode"_s, u"chat"_s}}), false},
        {"a Voda session", agentChat({{u"execution"_s, QJsonObject{{u"kind"_s, u"device"_s}}}}),
         false},
        {"a task's chat", agentChat({{u"agentTaskId"_s, u"t1"_s}}), false},
        {"a coworker's chat", agentChat({{u"agentProfileId"_s, u"p1"_s}}), false},
        {"a worker's chat", agentChat({{u"parentChatId"_s, u"c0"_s}}), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto view = loaded(answer(test.chat));
        EXPECT_EQ(view->showsGoal(), test.shown);
    }
}

TEST_F(ChatToolsViewTest, TheGoalsStatusChoosesItsButtons)
{
    struct Case
    {
        const char* status;
        bool unfinished;
        bool active;
    };
    // Three statuses count as unfinished, but only "active" counts as active: a paused goal or one
    // out of budget is still open without running.
    const Case cases[] = {
        {"active", true, true},     {"paused", true, false},     {"budget_exhausted", true, false},
        {"complete", false, false}, {"cancelled", false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.status);
        QJsonObject goal = activeGoal;
        goal.insert(u"status"_s, QString::fromLatin1(test.status));
        const auto view = loaded(answer(agentChat(), {{u"goal"_s, goal}}));
        EXPECT_TRUE(view->hasGoal());
        EXPECT_EQ(view->goalUnfinished(), test.unfinished);
        EXPECT_EQ(view->goalActive(), test.active);
        EXPECT_EQ(view->usage(), u"1200 tokens \u00B7 3 turns"_s);
    }
}

TEST_F(ChatToolsViewTest, TheLimitsAreReadAsTypedNumbers)
{
    struct Case
    {
        const char* name;
        QString budget;
        QString turns;
        // Empty when the limits must be refused; otherwise the number that has to reach the
        // request body.
        std::optional<qint64> tokens;
    };
    // The accepted edges are 5000000000 tokens and 1 to 1000000 turns, each paired with a row just
    // outside. The largest budget doesn't fit in 32 bits, hence qint64 here and toInteger() below.
    // The last row has twenty digits, more than 64 bits can hold, and must be refused rather than
    // wrap round to a small number.
    const Case cases[] = {
        {"the defaults", u"50000"_s, u"20"_s, 50000},
        {"the largest budget", u"5000000000"_s, u"1000000"_s, 5000000000},
        {"a leading plus", u"+500"_s, u"1"_s, 500},
        {"a budget too large", u"5000000001"_s, u"20"_s, std::nullopt},
        {"too many turns", u"500"_s, u"1000001"_s, std::nullopt},
        {"no turns", u"500"_s, u"0"_s, std::nullopt},
        {"a group separator", u"50,000"_s, u"20"_s, std::nullopt},
        {"letters", u"50k"_s, u"20"_s, std::nullopt},
        {"an empty budget", QString(), u"20"_s, std::nullopt},
        {"past 64 bits", u"99999999999999999999"_s, u"20"_s, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto view = loaded(answer(agentChat()));
        // Padded with spaces and a newline to show that the body gets the trimmed text.
        view->setObjective(u"  Tidy the docs \n"_s);
        view->setBudget(test.budget);
        view->setTurns(test.turns);
        view->requestStart();
        EXPECT_EQ(view->confirming(), test.tokens.has_value());
        if (!test.tokens) {
            EXPECT_EQ(view->problem(),
                      u"Review the objective and limits, and wait for any active run."_s);
            continue;
        }
        // The question repeats the limits as typed while the body holds the parsed number: "+500"
        // is shown with its plus sign and sent as 500.
        EXPECT_EQ(view->confirmation(), u"Start this goal with a limit of "_s + test.budget +
                                            u" tokens and "_s + test.turns + u" turns?"_s);
        ASSERT_TRUE(view->pending());
        const QJsonObject body = *view->pending()->body;
        EXPECT_EQ(body.value(u"tokenBudget"_s).toInteger(), *test.tokens);
        EXPECT_EQ(body.value(u"objective"_s).toString(), u"Tidy the docs"_s);
    }
}

TEST_F(ChatToolsViewTest, ARefusalOpensNoDialogAndSendsNothing)
{
    // The server says an answer can be regenerated, but the chat is running, and that alone must
    // be enough to refuse.
    const auto view = loaded(
        answer(agentChat({{u"status"_s, u"running"_s}}),
               {{u"regenerate"_s, QJsonObject{{u"available"_s, true}, {u"entryId"_s, u"e1"_s}}}}));
    view->requestRegenerate();
    EXPECT_FALSE(view->confirming());
    EXPECT_FALSE(view->pending());
    EXPECT_EQ(view->problem(),
              u"The latest answer can\u2019t be regenerated. Reload the conversation."_s);
    // Confirming with nothing pending must do nothing. Since writes() leaves out GET requests, the
    // two reads of the load don't count.
    view->confirm();
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ChatToolsViewTest, AnAcceptedCommandClearsTheObjectiveAndReadsEverythingAgain)
{
    const auto view = loaded(answer(agentChat()));
    view->setObjective(u"Write the changelog"_s);
    view->setBudget(u"900"_s);
    view->requestStart();
    ASSERT_TRUE(view->confirming());
    vudi.on("POST", u"/api/chats/"_s + chatId + u"/goal"_s, FakeReply::json(200, QJsonObject{}));
    // The goal appears only in this later answer, so goalActive() turning true proves that the
    // chat was read again after the command.
    answerChat(answer(agentChat(), {{u"goal"_s, activeGoal}}));
    // Skips the requests of the first load, so that the list below holds just the command and the
    // reads that follow it.
    const int before = int(vudi.requests().size());
    awaitTask(view->perform(*view->pending()));
    EXPECT_EQ(sent().mid(before), QStringList({u"POST /api/chats/"_s + chatId + u"/goal"_s,
                                               u"GET /api/chats/"_s + chatId,
                                               u"GET /api/chats/"_s + chatId + u"/agents"_s}));
    // The turns were left alone, so the default 20 goes out beside the typed 900.
    EXPECT_EQ(writes().first().json(), fields(R"({"objective": "Write the changelog",
                                                  "turnLimit": 20, "tokenBudget": 900})"));
    EXPECT_EQ(reloaded, QStringList({chatId}));
    // Only the objective is cleared after success; both limits stay for the next goal.
    EXPECT_TRUE(view->objective().isEmpty());
    EXPECT_EQ(view->budget(), u"900"_s);
    EXPECT_EQ(view->turns(), u"20"_s);
    EXPECT_TRUE(view->goalActive());
    EXPECT_FALSE(view->busy());
}

TEST_F(ChatToolsViewTest, AFailedSendKeepsTheFormAndTheKey)
{
    const auto view = loaded(
        answer(agentChat(),
               {{u"regenerate"_s, QJsonObject{{u"available"_s, true}, {u"entryId"_s, u"e1"_s}}}}));
    view->setObjective(u"Keep me"_s);
    view->requestRegenerate();
    ASSERT_TRUE(view->pending());
    vudi.on("POST", u"/api/chats/"_s + chatId + u"/regenerate"_s,
            FakeReply::error(503, u"Try again shortly."_s, u"unavailable"_s));
    // Read before the first attempt, so both attempts are compared with the key as it stood before
    // any failure.
    const QString key = view->regenerationKey();
    awaitTask(view->perform(*view->pending()));
    // The second attempt relies on the pending request having outlived the first failure. Both
    // must carry the same key, which marks the retry as the same request and not a second one.
    awaitTask(view->perform(*view->pending()));
    const QList<FakeRequest> tries = writes();
    ASSERT_EQ(tries.size(), 2);
    EXPECT_EQ(tries[0].json().value(u"requestKey"_s).toString(), key);
    EXPECT_EQ(tries[1].json().value(u"requestKey"_s).toString(), key);
    EXPECT_EQ(tries[0].json().value(u"expectedHistoryRevision"_s).toInt(), 4);
    EXPECT_EQ(view->problem(), u"Try again shortly."_s);
    EXPECT_EQ(view->objective(), u"Keep me"_s);
    // The reload callback belongs to an accepted command, so two refused ones must leave the list
    // empty.
    EXPECT_TRUE(reloaded.isEmpty());
    EXPECT_FALSE(view->busy());
}

TEST_F(ChatToolsViewTest, ResumeWaitsForTheRunWhilePauseAndCancelDoNot)
{
    QJsonObject paused = activeGoal;
    paused.insert(u"status"_s, u"paused"_s);
    // The goal is paused, which would suit a resume, but the answer also reports a run in
    // progress. That run is what blocks resuming, while cancelling is allowed because it stops the
    // run.
    const auto view = loaded(
        answer(agentChat(), {{u"goal"_s, paused}, {u"run"_s, QJsonObject{{u"running"_s, true}}}}));
    view->requestResume();
    EXPECT_FALSE(view->confirming());
    EXPECT_EQ(view->problem(), u"Refresh this goal before continuing."_s);
    view->requestCancel();
    EXPECT_TRUE(view->confirming());
    EXPECT_EQ(view->confirmation(), u"Cancel this goal and stop the run?"_s);
    EXPECT_EQ(view->pending()->path, u"/api/chats/"_s + chatId + u"/goal/cancel"_s);
    // Closes the cancel question first, so the text checked next can only come from the pause
    // request.
    view->dismissConfirmation();
    view->requestPause();
    EXPECT_EQ(view->confirmation(), u"Pause this goal?"_s);
}

} // namespace ChatToolsViewTestLocal
