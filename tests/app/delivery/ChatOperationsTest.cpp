/*
 * Exercises searching, deleting, patching, archiving, chat actions and draft editing on a
 * workspace that talks to a fake server and runs on a hand-driven clock. A test puts records into
 * the workspace, registers the server's answer, runs the operation, and then checks both the
 * recorded requests and the workspace state. Refusals and failures show up in one shared error, so
 * tests with several steps dismiss it in between. Where timing matters, an answer is held back or
 * the clock is moved in exact steps.
 */
#include "tests/app/delivery/DeliveryFixture.h"

#include "client/api/VudiError.h"
#include "tests/support/AsRead.h"

#include <ostream>

namespace {

class ChatOperationsTest : public DeliveryFixture
{
protected:
    // Wraps a record under the "chat" key, the shape in which the patch answers of the tests below
    // carry the changed chat.
    QJsonObject chatAnswer(QJsonObject chat) const { return {{QStringLiteral("chat"), chat}}; }
};

struct Query
{
    const char* name;
    QString query;
    // No value means that the query must not lead to a request. Otherwise this is the text
    // expected in the body, which may be shorter than the query.
    std::optional<QString> sent;
};

void PrintTo(const Query& row, std::ostream* out)
{
    *out << row.name;
}

class SearchTest : public ChatOperationsTest, public testing::WithParamInterface<Query>
{};

// Follows one search through its stages: old hits go at once, a usable query waits out 350 ms, and
// then a single request brings the new hits.
TEST_P(SearchTest, SendsLongEnoughQueriesAfterAQuietSpell)
{
    const Query& row = GetParam();
    // A leftover hit makes the clearing visible; with an empty set the first check would prove
    // nothing.
    PartWrites::setHits(*workspace, {QStringLiteral("old")});
    // The second match has no chatId. It is not skipped but read as an empty string, so the
    // expected hits contain one.
    vudi.on("POST", "/api/chats/search",
            FakeReply::json(200, QJsonObject{{QStringLiteral("matches"),
                                              QJsonArray{QJsonObject{{QStringLiteral("chatId"),
                                                                      QStringLiteral("c7")}},
                                                         QJsonObject{}}}}));
    workspace->chatList().setQuery(row.query);

    bool done = false;
    // The lambda captures nothing and takes its inputs as parameters, because parameters live in
    // the coroutine frame while captures would live in the lambda object. The flag is passed by
    // reference, so it must outlive the task.
    auto runner = [](Workspace* workspace, bool& finished) -> QCoro::Task<void> {
        co_await workspace->chatList().search();
        finished = true;
    };
    // A QCoro task starts running when called and goes on until its first real wait, so the checks
    // that follow see the state at that point. Dropping the returned task does not stop it.
    runner(workspace.get(), done);
    EXPECT_TRUE(workspace->chatList().hits().isEmpty());

    // A query that is too short finishes without suspending: the flag is already set, and there is
    // neither a timer nor a request.
    if (!row.sent) {
        EXPECT_TRUE(done);
        EXPECT_TRUE(clock.pendingDelays().isEmpty());
        EXPECT_TRUE(vudi.requests().isEmpty());
        return;
    }
    EXPECT_EQ(clock.pendingDelays(), QList<std::chrono::milliseconds>{350ms});
    // Stops one millisecond short of the delay, and the next step of 1 ms completes it. Together
    // they pin the edge at exactly 350 ms.
    advance(349ms);
    EXPECT_TRUE(vudi.requests().isEmpty());
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const QList<FakeRequest> sent = vudi.requestsTo("/api/chats/search");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().json(), (QJsonObject{{QStringLiteral("query"), *row.sent}}));
    EXPECT_EQ(workspace->chatList().hits(), (QSet<QString>{QStringLiteral("c7"), QString()}));
}

// Two code points, each a surrogate pair in UTF-16, make one visible character of four QString
// units. Counting units would let it pass as long enough.
const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");

// Both limits count visible characters: at least 2, at most 160. In the last row 159 letters and
// two emoji make 161 characters in 167 units. The cut keeps 160 characters, which is 163 units; a
// cut at 160 units would have split the first emoji.
INSTANTIATE_TEST_SUITE_P(
    Queries, SearchTest,
    testing::Values(Query{"empty", QString(), {}}, Query{"one_letter", QStringLiteral("a"), {}},
                    Query{"one_cluster_of_four_units", thumbs, {}},
                    Query{"two_letters", QStringLiteral("ab"), QStringLiteral("ab")},
                    Query{"two_clusters", thumbs + thumbs, thumbs + thumbs},
                    Query{"two_hundred_letters", QString(200, QLatin1Char('q')),
                          QString(160, QLatin1Char('q'))},
                    Query{"cut_between_clusters", QString(159, QLatin1Char('q')) + thumbs + thumbs,
                          QString(159, QLatin1Char('q')) + thumbs}),
    [](const testing::TestParamInfo<Query>& info) { return std::string(info.param.name); });

// The query changes between request and answer. The late answer must be dropped without filling
// the hits and without raising an error.
TEST_F(ChatOperationsTest, AnAnswerForAnOlderQueryIsIgnored)
{
    vudi.on("POST", "/api/chats/search",
            FakeReply::json(200, QJsonObject{{QStringLiteral("matches"),
                                              QJsonArray{QJsonObject{{QStringLiteral("chatId"),
                                                                      QStringLiteral("c1")}}}}})
                .held());
    workspace->chatList().setQuery(QStringLiteral("first"));
    bool done = false;
    auto runner = [](Workspace* workspace, bool& finished) -> QCoro::Task<void> {
        co_await workspace->chatList().search();
        finished = true;
    };
    runner(workspace.get(), done);
    advance(350ms);
    // The query may change only after the request has reached the server. Changed earlier, the
    // test would cover the waiting time instead of a late answer.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));

    workspace->chatList().setQuery(QStringLiteral("second"));
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(workspace->chatList().hits().isEmpty());
    EXPECT_FALSE(workspace->alerts().error().has_value());
}

// Cancels during the quiet spell, before a request exists, and expects cancellation not to be
// reported as an error.
TEST_F(ChatOperationsTest, ACancelledSearchSendsNothingAndShowsNothing)
{
    workspace->chatList().setQuery(QStringLiteral("first"));
    TaskSlot slot(QStringLiteral("search"));
    slot.start(
        [&](Cancellation cancellation) { return workspace->chatList().search(cancellation); });
    slot.cancel();
    // Moves past the full delay, so the missing request is due to the cancellation and not to a
    // timer still pending.
    advance(350ms);
    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_FALSE(workspace->alerts().error().has_value());
}

// The same deletion runs twice, first refused and then accepted. Refusal must keep the chat and
// show the server's message; success must remove the chat, its selection and its draft.
TEST_F(ChatOperationsTest, DeletingDropsTheChatOnlyWhenTheServerDid)
{
    vudi.on("DELETE", "/api/chats/c1",
            FakeReply::error(403, QStringLiteral("You cannot delete this chat."),
                             QStringLiteral("forbidden")));
    awaitTask(workspace->chatList().deleteChat(listed()));
    EXPECT_EQ(workspace->chatList().chats().size(), 1);
    EXPECT_EQ(workspace->alerts().error(), QStringLiteral("You cannot delete this chat."));

    // Clears the first message, so that the last error check speaks for the second attempt alone.
    workspace->alerts().dismissError();
    workspace->openChat().select(QStringLiteral("c1"));
    type(QStringLiteral("c1"), QStringLiteral("Draft"));
    // Registered for the same method and path as the refusal, and expected to take its place.
    vudi.on("DELETE", "/api/chats/c1", FakeReply::json(200, QJsonObject{}));
    awaitTask(workspace->chatList().deleteChat(listed()));
    EXPECT_TRUE(workspace->chatList().chats().isEmpty());
    EXPECT_FALSE(workspace->openChat().selected().has_value());
    EXPECT_TRUE(workspace->drafts().entries().isEmpty());
    EXPECT_FALSE(workspace->alerts().error().has_value());
    // Both attempts went to this path, so the last request is the accepted one.
    const FakeRequest request = vudi.requestsTo("/api/chats/c1").last();
    EXPECT_EQ(request.method, "DELETE");
    EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(ChatOperationsTest, PinningPatchesTheChatAndTakesTheAnswer)
{
    QJsonObject pinned = plainChat(QStringLiteral("c1"));
    pinned.insert(QStringLiteral("pinned"), true);
    vudi.on("PATCH", "/api/chats/c1", FakeReply::json(200, chatAnswer(pinned)));
    const Record chat = listed();

    // Passes just the field to change, with the opposite of its present value. The flag reads
    // false here, so true is sent.
    awaitTask(workspace->chatList().modify(
        chat, {{QStringLiteral("pinned"), !chat.flag(QStringLiteral("pinned"))}}));

    const QList<FakeRequest> sent = vudi.requestsTo("/api/chats/c1");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().method, "PATCH");
    EXPECT_EQ(sent.first().json(), (QJsonObject{{QStringLiteral("pinned"), true}}));
    EXPECT_TRUE(listed().flag(QStringLiteral("pinned")));
}

// A chat that must not be patched, either because it belongs to some other work or because its
// session cannot be driven.
struct Unpatchable
{
    const char* name;
    QJsonObject chat;
};

void PrintTo(const Unpatchable& row, std::ostream* out)
{
    *out << row.name;
}

class UnpatchableTest : public ChatOperationsTest, public testing::WithParamInterface<Unpatchable>
{};

TEST_P(UnpatchableTest, SendsNothing)
{
    // The chat is listed as well as passed in, so the refusal cannot come from its being unknown
    // to the workspace.
    PartWrites::setChats(*workspace, {Record(GetParam().chat)});
    awaitTask(
        workspace->chatList().modify(Record(GetParam().chat), {{QStringLiteral("pinned"), true}}));
    EXPECT_TRUE(vudi.requests().isEmpty());
    // The refusal is silent: no request and no message.
    EXPECT_FALSE(workspace->alerts().error().has_value());
}

// Takes the chat by value and returns the changed copy. A key that exists already is overwritten.
QJsonObject with(QJsonObject chat, const QString& key, const QString& value)
{
    chat.insert(key, value);
    return chat;
}

// Four rows add a single owner id to a plain chat, so each id is enough by itself. The last row
// has no such id, but it is a session, and this test does nothing to make it driveable.
INSTANTIATE_TEST_SUITE_P(
    Chats, UnpatchableTest,
    testing::Values(
        Unpatchable{"task_chat", with(plainChat(QStringLiteral("c1")),
                                      QStringLiteral("agentTaskId"), QStringLiteral("t"))},
        Unpatchable{"continuous_run", with(plainChat(QStringLiteral("c1")),
                                           QStringLiteral("continuousRunId"), QStringLiteral("r"))},
        Unpatchable{"work_item", with(plainChat(QStringLiteral("c1")), QStringLiteral("workItemId"),
                                      QStringLiteral("w"))},
        Unpatchable{"research_run", with(plainChat(QStringLiteral("c1")),
                                         QStringLiteral("researchRunId"), QStringLiteral("x"))},
        Unpatchable{"session_out_of_reach", sessionChat(QStringLiteral("c1"))}),
    [](const testing::TestParamInfo<Unpatchable>& info) { return std::string(info.param.name); });

// Used for the record, the registered route and the request lookup, which must agree for the
// answer to be found.
QString sessionID()
{
    return QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
}

// Passes the conditions in turn: without Voda nothing happens, with Voda a plain chat gives a
// message, and a listed session is finally archived.
TEST_F(ChatOperationsTest, ArchivingNeedsVodaAndAnIndependentSession)
{
    const Record session(sessionChat(sessionID()));
    awaitTask(workspace->chatList().toggleArchive(session));
    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_FALSE(workspace->alerts().error().has_value());

    PartWrites::setVodaEnabled(*workspace, true);
    awaitTask(workspace->chatList().toggleArchive(listed()));
    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_EQ(workspace->alerts().error(), QStringLiteral("Select an independent Voda session."));

    workspace->alerts().dismissError();
    // The earlier steps worked with the fixture's plain chat. The session has to be listed now so
    // that the answer has an entry to update.
    PartWrites::setChats(*workspace, {session});
    QJsonObject archived = sessionChat(sessionID());
    // toObject gives a copy, so the changed execution must be inserted again below or the answer
    // would lack the archive time.
    QJsonObject execution = archived.value(QStringLiteral("execution")).toObject();
    execution.insert(QStringLiteral("archivedAt"), QStringLiteral("2026-01-01T00:00:00Z"));
    archived.insert(QStringLiteral("execution"), execution);
    vudi.on("PATCH", QStringLiteral("/api/voda/sessions/") + sessionID(),
            FakeReply::json(200, chatAnswer(archived)));
    awaitTask(workspace->chatList().toggleArchive(session));

    const QList<FakeRequest> sent =
        vudi.requestsTo(QStringLiteral("/api/voda/sessions/") + sessionID());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().json(), (QJsonObject{{QStringLiteral("archived"), true}}));
    // The session passed in had no archive time, so this state shows that the list took over the
    // change.
    EXPECT_TRUE(workspace->chatList().chats().first().archived());
    EXPECT_FALSE(workspace->alerts().error().has_value());
}

struct ActionAnswer
{
    const char* name;
    QJsonObject answer;
    // Tells whether c1, the target of the action, is also the selected chat; otherwise c2 is
    // selected.
    bool open;
    // An empty text means that the old status was cleared, while "before" means that it was left
    // alone.
    QString status;
};

void PrintTo(const ActionAnswer& row, std::ostream* out)
{
    *out << row.name;
}

class ActionTest : public ChatOperationsTest, public testing::WithParamInterface<ActionAnswer>
{};

// The request goes out in either case. The status and the 200 ms timer afterwards belong to the
// open chat alone.
TEST_P(ActionTest, ReportsTheStopOnlyForTheOpenChat)
{
    const ActionAnswer& row = GetParam();
    PartWrites::setChats(*workspace, {Record(plainChat(QStringLiteral("c1"))),
                                      Record(plainChat(QStringLiteral("c2")))});
    workspace->openChat().select(row.open ? QStringLiteral("c1") : QStringLiteral("c2"));
    // A known starting text keeps a cleared status apart from an untouched one.
    PartWrites::setStatus(*workspace, QStringLiteral("before"));
    vudi.on("POST", "/api/chats/c1/abort", FakeReply::json(200, row.answer));

    awaitTask(workspace->openChat().action(listed(), QStringLiteral("abort"), {}));

    ASSERT_EQ(vudi.requestsTo("/api/chats/c1/abort").size(), 1);
    EXPECT_EQ(vudi.requestsTo("/api/chats/c1/abort").first().json(), QJsonObject());
    EXPECT_EQ(asRead(workspace->openChat().status()), row.status);
    EXPECT_EQ(clock.pendingDelays(), row.open ? QList<std::chrono::milliseconds>{200ms}
                                              : QList<std::chrono::milliseconds>{});
    EXPECT_FALSE(workspace->openChat().busy());
}

// A missing and an empty stop text give the same result, an empty status, rather than a heading
// with nothing behind it.
INSTANTIATE_TEST_SUITE_P(
    Answers, ActionTest,
    testing::Values(ActionAnswer{"stop_text",
                                 {{QStringLiteral("stop"), QStringLiteral("requested")}},
                                 true,
                                 QStringLiteral("Stop request · requested")},
                    ActionAnswer{"no_stop_text", {}, true, QString()},
                    ActionAnswer{
                        "empty_stop_text", {{QStringLiteral("stop"), QString()}}, true, QString()},
                    ActionAnswer{"other_chat",
                                 {{QStringLiteral("stop"), QStringLiteral("requested")}},
                                 false,
                                 QStringLiteral("before")}),
    [](const testing::TestParamInfo<ActionAnswer>& info) { return std::string(info.param.name); });

// Starts a second action while the first one still waits for its answer, and expects the second to
// be dropped rather than queued.
TEST_F(ChatOperationsTest, OneActionAtATime)
{
    vudi.on("POST", "/api/chats/c1/abort", FakeReply::json(200, QJsonObject{}).held());
    bool done = false;
    // The record is taken by value, so the coroutine owns it and does not depend on the caller's
    // temporary.
    auto runner = [](Workspace* workspace, Record chat, bool& finished) -> QCoro::Task<void> {
        co_await workspace->openChat().action(std::move(chat), QStringLiteral("abort"), {});
        finished = true;
    };
    runner(workspace.get(), listed(), done);
    EXPECT_TRUE(workspace->openChat().busy());
    // This returns although the first answer is still held. If the second action waited for its
    // turn, the test could not get to the release below.
    awaitTask(workspace->openChat().action(listed(), QStringLiteral("abort"), {}));
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(vudi.requestsTo("/api/chats/c1/abort").size(), 1);
    EXPECT_FALSE(workspace->openChat().busy());
}

TEST_F(ChatOperationsTest, AFailedActionIsReportedAndFreesTheNext)
{
    vudi.on("POST", "/api/chats/c1/questions/q1/take",
            FakeReply::error(409, QStringLiteral("Already answered."), QStringLiteral("taken")));
    awaitTask(workspace->openChat().action(listed(), QStringLiteral("questions/q1/take"), {}));
    EXPECT_EQ(workspace->alerts().error(), QStringLiteral("Already answered."));
    // The busy mark must be cleared on failure too, or no further action could start on the open
    // chat.
    EXPECT_FALSE(workspace->openChat().busy());
}

// Three paths that do not stay plain segments below the chat: parent steps, a query character and
// an empty segment. Each must give an error before a request is made.
TEST_F(ChatOperationsTest, AnActionPathCannotLeaveTheChat)
{
    for (const QString& path :
         {QStringLiteral("../../admin"), QStringLiteral("questions/q?x=1/take"),
          QStringLiteral("questions//take")}) {
        // Otherwise the error of the previous path would satisfy the check for this one.
        workspace->alerts().dismissError();
        awaitTask(workspace->openChat().action(listed(), path, {}));
        EXPECT_TRUE(workspace->alerts().error().has_value()) << path.toStdString();
        EXPECT_FALSE(workspace->openChat().busy());
    }
    EXPECT_TRUE(vudi.requests().isEmpty());
}

// Text is accepted only with the current composer epoch and while the chat is not being sent.
// Rejected text leaves the draft as it was.
TEST_F(ChatOperationsTest, TypingFollowsTheComposerEpoch)
{
    PartWrites::setChats(*workspace, {Record(sessionChat(QStringLiteral("c1")))});
    workspace->drafts().typeMessage(QStringLiteral("Hello"), listed(), 0);
    EXPECT_EQ(draft().text, QStringLiteral("Hello"));
    EXPECT_EQ(draft().revision, 3);

    // Raises the epoch from 0 to 1, so text that still carries 0 counts as coming from an outdated
    // input field.
    PartWrites::setComposerEpoch(*workspace, {{QStringLiteral("c1"), 1}});
    workspace->drafts().typeMessage(QStringLiteral("From the old composer"), listed(), 0);
    EXPECT_EQ(draft().text, QStringLiteral("Hello"));
    workspace->drafts().typeMessage(QStringLiteral("From the new composer"), listed(), 1);
    EXPECT_EQ(draft().text, QStringLiteral("From the new composer"));

    PartWrites::setSending(*workspace, {QStringLiteral("c1")});
    // The epoch is right this time, so the sending mark alone holds the text back.
    workspace->drafts().typeMessage(QStringLiteral("While sending"), listed(), 1);
    EXPECT_EQ(draft().text, QStringLiteral("From the new composer"));
}

TEST_F(ChatOperationsTest, EditingCreatesTheDraftAtTheChatsRevision)
{
    PartWrites::setChats(*workspace, {Record(sessionChat(QStringLiteral("c1")))});
    // Counting starts after the chat list is set, so the number covers the edits only.
    const auto changes = announcements(workspace->drafts(), Drafts::Entries);
    // Two fields change in one edit, and still a single announcement is expected.
    workspace->drafts().edit(listed(), [](PromptDraft& draft) {
        draft.followUp = true;
        draft.text = QStringLiteral("x");
    });
    EXPECT_TRUE(draft().followUp);
    EXPECT_EQ(draft().revision, 3);
    EXPECT_EQ(*changes, 1);

    const QString key = keyOf();
    // An exception from the edit reaches the caller. The draft keeps its key and no change is
    // announced, so a failed edit leaves no trace in either.
    EXPECT_THROW(workspace->drafts().edit(
                     listed(), [](PromptDraft&) { throw VudiError(QStringLiteral("No.")); }),
                 VudiError);
    EXPECT_EQ(keyOf(), key);
    EXPECT_EQ(*changes, 1);
}

} // namespace
