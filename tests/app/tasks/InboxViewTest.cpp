/*
 * Checks the inbox view against a fake server: which items it shows, how it words and routes them,
 * and what it does when a load or an action fails. A test registers answers for the attention list
 * and the task list, loads the view, then compares the keys of the shown rows or the requests the
 * server received. Answers registered later for the same path replace earlier ones, so the order
 * of registration and load matters. Tests of overlapping requests hold an answer back and release
 * it once the other step is done.
 */
#include "app/tasks/InboxView.h"
#include "tests/app/tasks/TasksFixture.h"

namespace InboxViewTestLocal {

// Built from the same two ids that failedCommand() puts into its record, so an action on that
// record posts to this path.
const QString commandPath = u"/api/chats/"_s + chatId + u"/commands/"_s + commandId;

// Builds one attention item from the two fields each item here has, plus whatever the case needs.
QJsonObject item(const QString& key, const QString& kind, const QJsonObject& more = {})
{
    QJsonObject fields{{u"key"_s, key}, {u"kind"_s, kind}};
    // Runs after key and kind are set, and insert() replaces an existing value, so a field in more
    // wins over both.
    for (auto it = more.begin(); it != more.end(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

// A command that failed and still has its words and its reason. The key can be chosen because the
// view also decides by it: a dismiss is sent for "cmd" but refused for a key such as
// "wake_failed:42".
QJsonObject failedCommand(const QString& key = u"cmd"_s)
{
    return item(
        key, u"command"_s,
        {{u"state"_s, u"failed"_s},
         {u"chatId"_s, chatId},
         {u"commandId"_s, commandId},
         {u"context"_s, object(R"({"firstLine":"Deploy it","why":"The computer was off."})")}});
}

class InboxViewTest : public TasksFixture
{
protected:
    // With updates set the view shows the things to read; without it, the things that need the
    // person. Both kinds read the same two lists.
    std::unique_ptr<InboxView> makeView(bool updates = false)
    {
        return std::make_unique<InboxView>(request(), updates);
    }

    // Answers both reads of a load. A test that wants one of them to fail or to wait registers
    // that path again after this call.
    void answer(const QList<QJsonObject>& items, const QList<QJsonObject>& tasks = {})
    {
        vudi.on("GET", u"/api/attention"_s,
                FakeReply::json(200, QJsonObject{{u"items"_s, list(items)}}));
        vudi.on("GET", u"/api/agent-tasks"_s,
                FakeReply::json(200, QJsonObject{{u"tasks"_s, list(tasks)}}));
    }

    // Keeps the order of the rows, so a comparison with the result checks the sorting as well as
    // the selection.
    static QStringList keys(const QList<Record>& items)
    {
        QStringList shown;
        for (const Record& one : items)
            shown.append(one.text(u"key"_s));
        return shown;
    }
};

TEST_F(InboxViewTest, SortsItemsIntoUpdatesAndNeedsYou)
{
    // Some of these items belong in neither list. The question under a coordinator and the running
    // task-2 are not shown. Nor are task-1 and task-3, whose tasks t1 and t3 already have a
    // question and a consent here; task-6 has the same state as task-1 but no such item, and it is
    // shown.
    answer({
        item(u"q-aged"_s, u"question"_s, {{u"taskId"_s, u"t1"_s}, {u"aged"_s, true}}),
        item(u"task-1"_s, u"task"_s, {{u"taskId"_s, u"t1"_s}, {u"state"_s, u"needs_input"_s}}),
        item(u"q-hidden"_s, u"question"_s,
             {{u"taskId"_s, u"t2"_s},
              {u"request"_s, object(R"({"supervision":{"state":"coordinator"}})")}}),
        item(u"task-2"_s, u"task"_s, {{u"taskId"_s, u"t2"_s}, {u"state"_s, u"running"_s}}),
        item(u"q-user"_s, u"question"_s,
             {{u"request"_s, object(R"({"supervision":{"state":"user"}})")}}),
        item(u"consent"_s, u"consent"_s, {{u"taskId"_s, u"t3"_s}}),
        item(u"task-3"_s, u"task"_s, {{u"taskId"_s, u"t3"_s}, {u"state"_s, u"waiting"_s}}),
        item(u"failed"_s, u"task"_s, {{u"taskId"_s, u"t4"_s}, {u"state"_s, u"failed"_s}}),
        item(u"done"_s, u"task"_s, {{u"taskId"_s, u"t5"_s}, {u"state"_s, u"completed"_s}}),
        item(u"watch"_s, u"watch_update"_s),
        failedCommand(),
        item(u"save"_s, u"library_save"_s),
        item(u"odd"_s, u"new_kind"_s),
        item(u"task-6"_s, u"task"_s, {{u"taskId"_s, u"t6"_s}, {u"state"_s, u"needs_input"_s}}),
    });
    auto updates = makeView(true);
    awaitTask(updates->load());
    // The aged question counts as an update although its task still needs input. The rows keep the
    // order of the answer.
    EXPECT_EQ(keys(updates->shown()),
              (QStringList{u"q-aged"_s, u"failed"_s, u"done"_s, u"watch"_s}));

    auto needs = makeView();
    awaitTask(needs->load());
    // The three narrow filters split the six rows of All without overlap: one question, two
    // approvals, three problems. A kind the app does not know, "odd", must still appear, and it
    // lands under Problems.
    const std::vector<std::pair<QString, QStringList>> filters{
        {u"All"_s, {u"q-user"_s, u"consent"_s, u"cmd"_s, u"save"_s, u"odd"_s, u"task-6"_s}},
        {u"Questions"_s, {u"q-user"_s}},
        {u"Approvals"_s, {u"consent"_s, u"save"_s}},
        {u"Problems"_s, {u"cmd"_s, u"odd"_s, u"task-6"_s}},
    };
    for (const auto& [filter, expected] : filters) {
        SCOPED_TRACE(filter.toStdString());
        // The filter is applied to the items already loaded; no further load is awaited between
        // the rounds.
        needs->setFilter(filter);
        EXPECT_EQ(keys(needs->shown()), expected);
    }
}

TEST_F(InboxViewTest, RowTitlesByKind)
{
    // Some titles depend on more than the kind: a command on its state, a task on its state and
    // blocker, a watch update on its own title with a fixed text as fallback. An unknown kind is
    // made readable from its name, so new_kind becomes "New Kind".
    const std::vector<std::pair<QJsonObject, QString>> cases{
        {item(u"a"_s, u"question"_s), u"Question"_s},
        {item(u"a"_s, u"consent"_s), u"Consent needed"_s},
        {item(u"a"_s, u"command"_s, {{u"state"_s, u"recovery"_s}}), u"Message needs review"_s},
        {item(u"a"_s, u"command"_s, {{u"state"_s, u"failed"_s}}), u"Message failed"_s},
        {item(u"a"_s, u"library_save"_s), u"File to save"_s},
        {item(u"a"_s, u"memory_review"_s), u"Memories to review"_s},
        {item(u"a"_s, u"routine_approval"_s), u"A routine waits for your approval"_s},
        {item(u"a"_s, u"tavro_action"_s), u"Tavro action waits for you"_s},
        {item(u"a"_s, u"watch_update"_s, {{u"watchUpdate"_s, object(R"({"title":"Prices"})")}}),
         u"Prices"_s},
        {item(u"a"_s, u"watch_update"_s), u"Watch update"_s},
        {item(u"a"_s, u"task"_s, {{u"state"_s, u"completed"_s}}), u"Result ready"_s},
        {item(u"a"_s, u"task"_s,
              {{u"state"_s, u"needs_input"_s}, {u"blocker"_s, object(R"({"kind":"question"})")}}),
         u"Answer needed"_s},
        {item(u"a"_s, u"new_kind"_s), u"New Kind"_s},
    };
    for (const auto& [fields, title] : cases) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(InboxView::label(Record(fields)), title);
    }
}

TEST_F(InboxViewTest, RoutesAndTheWordsOfAFailedMessage)
{
    // The post id decides here: the consent opens the web page although it also carries a task id.
    EXPECT_EQ(InboxView::route(Record(
                  item(u"a"_s, u"consent"_s, {{u"taskId"_s, taskId}, {u"postId"_s, u"p"_s}}))),
              InboxView::Route::WebPage);
    // A blocker can be cleared when the task item has a blockerSeq and no postId. The two negative
    // cases below each change one of these: the first leaves out the sequence, the second adds a
    // post.
    const Record blocked(
        item(u"a"_s, u"task"_s,
             {{u"taskId"_s, taskId}, {u"state"_s, u"needs_input"_s}, {u"blockerSeq"_s, u"7"_s}}));
    EXPECT_EQ(InboxView::route(blocked), InboxView::Route::TaskPage);
    EXPECT_TRUE(InboxView::clearsBlocker(blocked));
    EXPECT_FALSE(InboxView::clearsBlocker(
        Record(item(u"a"_s, u"task"_s, {{u"taskId"_s, taskId}, {u"state"_s, u"needs_input"_s}}))));
    EXPECT_FALSE(InboxView::clearsBlocker(Record(item(u"a"_s, u"task"_s,
                                                      {{u"taskId"_s, taskId},
                                                       {u"postId"_s, u"p"_s},
                                                       {u"state"_s, u"needs_input"_s},
                                                       {u"blockerSeq"_s, u"7"_s}}))));

    // Kept as a plain object so that later steps can change single fields and build a new Record
    // from it.
    QJsonObject failed = failedCommand();
    failed.insert(u"createdAt"_s, u"2026-12-17T01:30:00Z"_s);
    const Record command(failed);
    EXPECT_EQ(InboxView::route(command), InboxView::Route::Commands);
    // The title keeps its place between the quotes whatever its direction.
    EXPECT_EQ(InboxView::quoted(command), u"“\u2068Deploy it\u2069”"_s);
    // The expected text is nine hours ahead of the UTC stamp, 01:30 to 10:30, so this line holds
    // only where local time is UTC+9.
    EXPECT_EQ(InboxView::when(command), u"Dec 17, 2026 10:30 AM"_s);
    // The reason is isolated on its own, apart from the app's sentence after it, so its direction
    // cannot reorder that sentence.
    EXPECT_EQ(InboxView::warning(command),
              u"\u2068The computer was off.\u2069 It is sent again as a new message."_s);
    // A command in recovery may already have done some of its work, so its warning differs from
    // that of a failed one. It must also read well without a context, which is removed here.
    failed.insert(u"state"_s, u"recovery"_s);
    failed.remove(u"context"_s);
    EXPECT_EQ(InboxView::warning(Record(failed)),
              u"It may have run partly. Read what already happened in the chat before sending "
              "it again: a new copy can repeat its steps."_s);
    EXPECT_TRUE(InboxView::quoted(Record(failed)).isEmpty());
    // A stamp that cannot be parsed gives an empty text, not a wrong date.
    failed.insert(u"createdAt"_s, u"yesterday"_s);
    EXPECT_TRUE(InboxView::when(Record(failed)).isEmpty());
}

TEST_F(InboxViewTest, ReadsBothListsAndNamesEachRowsPlace)
{
    // The item holds ids alone. The names expected below come from the workspace's chats and
    // projects, and the objective from the task list.
    answer({item(u"a"_s, u"task"_s,
                 {{u"taskId"_s, taskId}, {u"chatId"_s, chatId}, {u"projectId"_s, projectId}})},
           {taskFields({{u"objective"_s, u"Write the report"_s}})});
    // This chat has no title, so its last message has to stand in for it in the row's place.
    PartWrites::setChats(
        *workspace, {Record(object(R"({"lastMessage":"Hi there"})")).merging({{u"id"_s, chatId}})});
    PartWrites::setProjects(*workspace,
                            {Record(QJsonObject{{u"id"_s, projectId}, {u"name"_s, u"Atlas"_s}})});
    auto view = makeView();
    awaitTask(view->load());
    const QList<FakeRequest> attention = sent("GET", u"/api/attention"_s);
    ASSERT_EQ(attention.size(), 1);
    EXPECT_EQ(attention.first().query.value(u"include"_s),
              u"device,rooms,memories,check_ins,watches,routines,actions"_s);
    ASSERT_EQ(sent("GET", u"/api/agent-tasks"_s).size(), 1);
    // The task list is asked for without any query, unlike the attention list.
    EXPECT_TRUE(sent("GET", u"/api/agent-tasks"_s).first().query.isEmpty());
    const Record row = view->shown().first();
    // Chat and project are isolated separately, so neither name can pull the dot between them out
    // of place.
    EXPECT_EQ(view->context(row), u"\u2068Hi there\u2069 · \u2068Atlas\u2069"_s);
    ASSERT_TRUE(view->task(row));
    EXPECT_EQ(view->task(row)->text(u"objective"_s), u"Write the report"_s);
}

TEST_F(InboxViewTest, BothListsAreReadAtOnce)
{
    vudi.on("GET", u"/api/attention"_s,
            FakeReply::json(200, QJsonObject{{u"items"_s, list({failedCommand()})}}).held());
    vudi.on("GET", u"/api/agent-tasks"_s,
            FakeReply::json(200, QJsonObject{{u"tasks"_s, QJsonArray()}}));
    auto view = makeView();
    // Started without awaiting it: the load cannot finish while the attention answer is held, so
    // awaiting here would block the test.
    view->reload();
    // The task list is answered while the attention answer is still held.
    ASSERT_TRUE(waitUntil(
        [&] { return vudi.heldCount() == 1 && !sent("GET", u"/api/agent-tasks"_s).isEmpty(); }));
    // One answer is not enough to show anything; the items stay unset until the attention list has
    // arrived too.
    EXPECT_FALSE(view->items());
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return view->items().has_value(); }));
    EXPECT_EQ(keys(view->shown()), QStringList{u"cmd"_s});
}

TEST_F(InboxViewTest, AFailedFirstLoadLeavesOnlyTheProblem)
{
    vudi.on("GET", u"/api/attention"_s, FakeReply::error(500, u"Inbox is down."_s, u"x"_s));
    vudi.on("GET", u"/api/agent-tasks"_s, FakeReply::json(200, QJsonObject{}));
    auto view = makeView();
    awaitTask(view->load());
    EXPECT_EQ(view->problem(), u"Inbox is down."_s);
    EXPECT_FALSE(view->items());
    // Empty means a load succeeded and found nothing. After a failed first load it must stay
    // false, or the page would claim there is nothing to do.
    EXPECT_FALSE(view->empty());

    answer({failedCommand()});
    awaitTask(view->load());
    EXPECT_FALSE(view->problem());
    // Now just the task list fails. The load as a whole counts as failed, but the rows of the last
    // good load stay next to the problem.
    vudi.on("GET", u"/api/agent-tasks"_s, FakeReply::error(500, u"Tasks are down."_s, u"x"_s));
    awaitTask(view->load());
    EXPECT_EQ(view->problem(), u"Tasks are down."_s);
    EXPECT_EQ(keys(view->shown()), QStringList{u"cmd"_s});
}

TEST_F(InboxViewTest, AnActionDropsALoadUnderWayErrorIncluded)
{
    answer({failedCommand()});
    // Replaces the attention answer from the line before with an error that waits, so the first
    // load is still under way when the action starts.
    vudi.on("GET", u"/api/attention"_s, FakeReply::error(500, u"Stale failure."_s, u"x"_s).held());
    auto view = makeView();
    view->reload();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // The held request keeps the error it was given; this empty list answers the read that follows
    // the action.
    answer({});
    vudi.on("POST", commandPath, FakeReply::json(200, QJsonObject{}));
    view->act(InboxAction::dismiss(), Record(failedCommand()));
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    // The old error arrives after the action has ended. If the view still listened to that load,
    // the problem would be set below.
    vudi.releaseAll();
    settle();
    // One read from the dropped load and one from the reload after the action.
    ASSERT_TRUE(waitUntil([&] { return sent("GET", u"/api/attention"_s).size() == 2; }));
    settle();
    EXPECT_FALSE(view->problem());
    ASSERT_TRUE(view->items());
    EXPECT_TRUE(view->empty());
    ASSERT_EQ(sent("POST", commandPath).size(), 1);
    EXPECT_EQ(sent("POST", commandPath).first().json(), (QJsonObject{{u"action"_s, u"dismiss"_s}}));
}

TEST_F(InboxViewTest, AnUpdateThatDidNotArriveIsNotDismissed)
{
    // The key is the single difference from the command dismissed in the test above.
    QJsonObject wake = failedCommand(u"wake_failed:42"_s);
    answer({wake});
    auto view = makeView();
    awaitTask(view->load());
    // Forgets the first load, so the one attention read counted below is the reload after the
    // refusal.
    forgetRequests();
    view->act(InboxAction::dismiss(), Record(wake));
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    EXPECT_EQ(view->problem(), u"An update that did not arrive is sent again, not dismissed."_s);
    EXPECT_TRUE(sent("POST", commandPath).isEmpty());
    EXPECT_EQ(sent("GET", u"/api/attention"_s).size(), 1);
}

TEST_F(InboxViewTest, SendAgainHoldsItsMarkerUntilTheReloadAfterTheRequest)
{
    answer({failedCommand()});
    auto view = makeView();
    awaitTask(view->load());
    // Held, so the test can look at the view between the confirmation and the server's answer.
    vudi.on("POST", commandPath, FakeReply::json(200, QJsonObject{}).held());
    // Asking opens the question and sends nothing yet; confirmRetry() closes it, sets the marker
    // and posts.
    view->askRetry(Record(failedCommand()));
    ASSERT_TRUE(view->retrying());
    view->confirmRetry();
    EXPECT_FALSE(view->retrying());
    EXPECT_TRUE(view->resent(commandId));
    EXPECT_TRUE(view->busy());
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // A load meanwhile keeps the marker.
    awaitTask(view->load());
    EXPECT_TRUE(view->resent(commandId));

    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    // The marker goes although the server still lists the command, so the row is back as an
    // ordinary failed message.
    EXPECT_FALSE(view->resent(commandId));
    EXPECT_EQ(keys(view->shown()), QStringList{u"cmd"_s});
    EXPECT_EQ(sent("POST", commandPath).first().json(), (QJsonObject{{u"action"_s, u"retry"_s}}));
}

TEST_F(InboxViewTest, DismissingABlockerSendsItsSequence)
{
    const QJsonObject blocked =
        item(u"b"_s, u"task"_s,
             {{u"taskId"_s, taskId}, {u"state"_s, u"needs_input"_s}, {u"blockerSeq"_s, u"7"_s}});
    answer({blocked});
    vudi.on("POST", u"/api/attention/blockers"_s, FakeReply::json(200, QJsonObject{}));
    auto view = makeView();
    awaitTask(view->load());
    view->act(InboxAction::clearBlocker(), Record(blocked));
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    ASSERT_EQ(sent("POST", u"/api/attention/blockers"_s).size(), 1);
    // The sequence goes out as the string it came in, inside a list.
    EXPECT_EQ(sent("POST", u"/api/attention/blockers"_s).first().json(),
              object(R"({"seqs":["7"],"dismissed":true})"));
}

} // namespace InboxViewTestLocal
