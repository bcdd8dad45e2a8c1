/*
 * Drives a WorkerReview against a fake server: it loads one worker of a parent chat, shows it,
 * stops or resumes it and sends it messages. The fixture registers default replies, and a test
 * registers a route again to change what the next read or write gets. A load first finds the
 * worker in the parent's list and then reads its checks, messages and changes. Writes run
 * asynchronously, so the tests wait until busy() is false before they look at requests or
 * problems. The fake server's request log keeps growing within a test, which is why many checks
 * compare against an earlier count.
 */
#include "app/chattools/WorkerReview.h"
#include "tests/app/chattools/ChatToolsFixture.h"

namespace WorkerReviewTestLocal {

// The worker's own routes hang under its own chat id; only the list of workers is read under the
// parent's chatId.
const QString base = u"/api/chats/"_s + workerId;

// Builds a running worker that belongs to the parent chat. Fields in `extra` win, because insert()
// replaces the value of an existing key: {"status": "idle"} turns the running worker into an idle
// one.
QJsonObject worker(const QJsonObject& extra = {})
{
    QJsonObject record{{u"chatId"_s, workerId},
                       {u"rootChatId"_s, chatId},
                       {u"parentChatId"_s, chatId},
                       {u"name"_s, u"Scout"_s},
                       {u"status"_s, u"running"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

class WorkerReviewTest : public ChatToolsFixture
{
protected:
    // Each list gets exactly one entry, so a size of 1 means the list was read and 0 that it was
    // not. The parent's list of workers has no default reply here; a test sets it through list()
    // or loaded().
    WorkerReviewTest()
    {
        vudi.on("GET", base + u"/verification-checks"_s,
                FakeReply::json(200, fields(R"({"checks": [{"id": "k1", "name": "Tests"}]})")));
        vudi.on("GET", base + u"/agent-messages"_s,
                FakeReply::json(200, fields(R"({"messages": [{"id": "m1", "text": "Done"}]})")));
        vudi.on("GET", base + u"/agent-changes"_s,
                FakeReply::json(200, fields(R"({"changes": [{"path": "a.txt"}]})")));
        vudi.on("POST", base + u"/agent-messages"_s, FakeReply::json(200, QJsonObject{}));
        vudi.on("POST", base + u"/agent-control"_s, FakeReply::json(200, QJsonObject{}));
    }

    // The parent chat lists `listed` as its workers.
    void list(const QList<QJsonObject>& listed)
    {
        vudi.on("GET", u"/api/chats/"_s + chatId + u"/agents"_s,
                FakeReply::json(200, QJsonObject{{u"agents"_s, array(listed)}}));
    }

    // Only constructs the page. Nothing has been read yet, so a test must call list() and reload()
    // itself, or use loaded().
    std::unique_ptr<WorkerReview> review(const QJsonObject& initial = worker(),
                                         const QJsonObject& parent = {{u"id"_s, chatId}})
    {
        return std::make_unique<WorkerReview>(request(parent), Record(parent), Record(initial));
    }

    // Lists the same record the page starts from, so the reload finds the worker. It returns once
    // the load has ended, which leaves one GET of the messages in the log if the earlier reads
    // succeed.
    std::unique_ptr<WorkerReview> loaded(const QJsonObject& record = worker())
    {
        list({record});
        auto page = review(record);
        awaitTask(page->reload());
        return page;
    }
};

TEST_F(WorkerReviewTest, FindsTheWorkerByItsChatAndRoot)
{
    struct Case
    {
        const char* name;
        QList<QJsonObject> listed;
        QJsonObject initial;
        bool found;
    };
    // With no rootChatId in the listed record or in the initial one, the two still count as the
    // same root.
    const QJsonObject unrooted{{u"chatId"_s, workerId}, {u"name"_s, u"Scout"_s}};
    // In the last case the list holds the worker's chat id twice, first under another root. The
    // search stops at that first entry and rejects it, although the second one would fit.
    const Case cases[] = {
        {"the same worker", {worker()}, worker(), true},
        {"no root on either side", {unrooted}, unrooted, true},
        {"gone from the list", {}, worker(), false},
        {"moved to another root", {worker({{u"rootChatId"_s, goalId}})}, worker(), false},
        {"the first match decides",
         {worker({{u"rootChatId"_s, goalId}}), worker()},
         worker(),
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        list(test.listed);
        const auto page = review(test.initial);
        awaitTask(page->reload());
        EXPECT_EQ(page->current().has_value(), test.found);
        // A worker that is not found is reported as a problem, and the load still ends, so busy()
        // must be false either way.
        EXPECT_EQ(page->problem(),
                  test.found ? std::nullopt : std::optional<QString>(u"Worker unavailable."_s));
        EXPECT_FALSE(page->busy());
    }
}

TEST_F(WorkerReviewTest, ReadsChecksAndChangesOnlyWhereTheWorkerHasThem)
{
    struct Case
    {
        const char* name;
        QJsonObject extra;
        QStringList reads;
    };
    const QString agents = u"GET /api/chats/"_s + chatId + u"/agents"_s;
    const Case cases[] = {
        {"neither", {}, {agents, u"GET "_s + base + u"/agent-messages"_s}},
        {"a verified, isolated worker",
         {{u"verification"_s, true}, {u"isolated"_s, true}},
         {agents, u"GET "_s + base + u"/verification-checks"_s,
          u"GET "_s + base + u"/agent-messages"_s, u"GET "_s + base + u"/agent-changes"_s}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Requests of earlier cases stay in the log; mid(before) cuts them off, so the comparison
        // covers this case's load alone.
        const int before = int(vudi.requests().size());
        const auto page = loaded(worker(test.extra));
        // Compares whole lists, so the order counts too: workers, then checks, then messages, then
        // changes.
        EXPECT_EQ(sent().mid(before), test.reads);
        EXPECT_EQ(page->messages().size(), 1);
        // The server would answer with one check and one change in both cases, so an empty list
        // shows that the page did not ask.
        EXPECT_EQ(page->checks().size(), test.extra.isEmpty() ? 0 : 1);
        EXPECT_EQ(page->changes().size(), test.extra.isEmpty() ? 0 : 1);
    }
}

TEST_F(WorkerReviewTest, TheFirstFailedReadEndsTheLoadAndKeepsEarlierLists)
{
    // Messages are read between checks and changes, so failing them shows both sides: the checks
    // already read stay, and the changes are not requested.
    vudi.on("GET", base + u"/agent-messages"_s,
            FakeReply::error(500, u"Messages are unavailable."_s, u"internal"_s));
    const auto page = loaded(worker({{u"verification"_s, true}, {u"isolated"_s, true}}));
    EXPECT_EQ(page->problem(), u"Messages are unavailable."_s);
    EXPECT_TRUE(page->current());
    EXPECT_EQ(page->checks().size(), 1);
    EXPECT_TRUE(page->changes().isEmpty());
    EXPECT_TRUE(vudi.requestsTo(base + u"/agent-changes"_s).isEmpty());
    EXPECT_FALSE(page->showsNoChecks());
}

TEST_F(WorkerReviewTest, StopAndResumeFollowWhetherTheWorkerRuns)
{
    struct Case
    {
        const char* name;
        QJsonObject extra;
        QString question;
        QString action;
    };
    // A waiting worker whose run is still running counts as running, so it is offered a stop and
    // not a resume.
    const Case cases[] = {
        {"running", {}, u"Stop this worker?"_s, u"stop"_s},
        {"waiting with a running run",
         {{u"status"_s, u"waiting"_s}, {u"run"_s, QJsonObject{{u"running"_s, true}}}},
         u"Stop this worker?"_s,
         u"stop"_s},
        {"idle", {{u"status"_s, u"idle"_s}}, u"Resume this worker and its task?"_s, u"resume"_s},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto page = loaded(worker(test.extra));
        ASSERT_TRUE(page->showsControl());
        page->askControl();
        EXPECT_EQ(page->question(), test.question);
        // The cases share one server, so the control requests are counted afresh each time; the
        // confirmation must add exactly one.
        const int before = int(vudi.requestsTo(base + u"/agent-control"_s).size());
        page->confirm();
        // The question goes away as soon as it is confirmed, while the request is still under way;
        // only busy() tells when that has ended.
        EXPECT_FALSE(page->pending());
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
        const QList<FakeRequest> sentControl = vudi.requestsTo(base + u"/agent-control"_s);
        ASSERT_EQ(sentControl.size(), before + 1);
        EXPECT_EQ(sentControl.last().json(), QJsonObject({{u"action"_s, test.action}}));
    }
}

TEST_F(WorkerReviewTest, AStopOfAWorkerThatStoppedMeanwhileIsRefused)
{
    const auto page = loaded();
    page->askControl();
    // The question was asked while the worker ran. After this reload the worker is idle and its
    // action would be a resume, so the confirmed stop no longer fits and must not be sent.
    list({worker({{u"status"_s, u"idle"_s}})});
    awaitTask(page->reload());
    page->confirm();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_EQ(page->problem(), u"Refresh this worker before continuing."_s);
    EXPECT_TRUE(vudi.requestsTo(base + u"/agent-control"_s).isEmpty());
}

TEST_F(WorkerReviewTest, AConfirmationWhileALoadRunsSendsNothing)
{
    const auto page = loaded();
    page->askControl();
    // A held reply keeps the reload in flight until releaseAll(), so the confirmation surely falls
    // inside the load.
    vudi.on("GET", u"/api/chats/"_s + chatId + u"/agents"_s,
            FakeReply::json(200, QJsonObject{{u"agents"_s, array({worker()})}}).held());
    page->startReload();
    // Waits until the request has reached the server and is held there; released any earlier,
    // there would be nothing to let go.
    ASSERT_TRUE(waitUntil([this] { return vudi.heldCount() == 1; }));
    page->confirm();
    // The confirmation is used up although nothing was sent, so it cannot take effect once the
    // load ends.
    EXPECT_FALSE(page->pending());
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_TRUE(vudi.requestsTo(base + u"/agent-control"_s).isEmpty());
}

TEST_F(WorkerReviewTest, ControlsNeedAFoundWorkerOfAnOrdinaryChat)
{
    struct Case
    {
        const char* name;
        QJsonObject parent;
        QJsonObject record;
        bool composer;
        bool control;
    };
    const QJsonObject plain{{u"id"_s, chatId}};
    // Stopping and resuming need a parentChatId, while writing a message does not. A parent chat
    // with a workItemId or a device execution hides both.
    const Case cases[] = {
        {"an ordinary chat", plain, worker(), true, true},
        {"a worker without a parent", plain, worker({{u"parentChatId"_s, u""_s}}), true, false},
        {"a managed chat", {{u"id"_s, chatId}, {u"workItemId"_s, u"i1"_s}}, worker(), false, false},
        {"a Voda session",
         {{u"id"_s, chatId}, {u"execution"_s, QJsonObject{{u"kind"_s, u"device"_s}}}},
         worker(),
         false,
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        list({test.record});
        const auto page = review(test.record, test.parent);
        // The initial record alone is not enough: before a load has found the worker, the composer
        // stays hidden even in an ordinary chat.
        EXPECT_FALSE(page->showsComposer());
        awaitTask(page->reload());
        EXPECT_EQ(page->showsComposer(), test.composer);
        EXPECT_EQ(page->showsControl(), test.control);
    }
}

TEST_F(WorkerReviewTest, AMessageIsSentTrimmedUnderItsKey)
{
    const auto page = loaded();
    page->setText(u"  Check the logs \n"_s);
    // Read after setText(), which changes the key, and before send(), which replaces it on
    // success.
    const QString key = page->key();
    page->send();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    QList<FakeRequest> posted;
    // Loads read the messages from the same path, so the POST has to be picked out by its method.
    for (const FakeRequest& request : vudi.requestsTo(base + u"/agent-messages"_s))
        if (request.method == "POST")
            posted.append(request);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.last().json(), QJsonObject({{u"text"_s, u"Check the logs"_s},
                                                 {u"kind"_s, u"info"_s},
                                                 {u"requestKey"_s, key}}));
    // Success clears the text and takes a fresh key, so the next message does not go out under the
    // key of this one.
    EXPECT_TRUE(page->text().isEmpty());
    EXPECT_NE(page->key(), key);
    EXPECT_EQ(page->kind(), u"info"_s);
}

TEST_F(WorkerReviewTest, TheKeyChangesWithTheMessageAndStaysAfterAFailure)
{
    const auto page = loaded();
    // `key` is moved on after each change, so every comparison is with the key just before it.
    QString key = page->key();
    page->setKind(u"request"_s);
    EXPECT_NE(page->key(), key);
    key = page->key();
    page->setText(u"Please rebase"_s);
    EXPECT_NE(page->key(), key);
    key = page->key();
    vudi.on("POST", base + u"/agent-messages"_s,
            FakeReply::error(502, u"The worker did not answer."_s, u"gateway"_s));
    page->send();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_EQ(page->problem(), u"The worker did not answer."_s);
    EXPECT_EQ(page->text(), u"Please rebase"_s);
    // Text and key both survive the failure, so sending again repeats the same message under the
    // same requestKey.
    EXPECT_EQ(page->key(), key);
}

TEST_F(WorkerReviewTest, AMessageMustFitAndADirectionNeedsATaskRevision)
{
    struct Case
    {
        const char* name;
        QJsonObject extra;
        QString kind;
        QString text;
        std::optional<QString> refusal;
    };
    // The limit counts UTF-16 units, as QString does: 16,000 pass and 16,001 are refused. A
    // taskRevision of 0 counts as no revision, so a direction is refused.
    const Case cases[] = {
        {"16,000 units", {}, u"info"_s, QString(16000, u'x'), std::nullopt},
        {"16,001 units",
         {},
         u"info"_s,
         QString(16001, u'x'),
         u"Choose the message type and enter a message."_s},
        {"a direction without a revision",
         {{u"taskRevision"_s, 0}},
         u"direction"_s,
         u"Go left"_s,
         u"Reload the task before changing its direction."_s},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto page = loaded(worker(test.extra));
        const int before = int(vudi.requestsTo(base + u"/agent-messages"_s).size());
        page->setKind(test.kind);
        page->setText(test.text);
        page->send();
        // Confirms a question if one came up, so that a case is not left waiting for an answer.
        if (page->pending())
            page->confirm();
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
        // Counts GET and POST alike. In the first case the load makes `before` 1, and the POST and
        // the load after it make 3, which leaves 2. In the second the load makes 4 and the refusal
        // adds nothing, which leaves 0.
        const int posts = int(vudi.requestsTo(base + u"/agent-messages"_s).size()) - before;
        // Every load reads the messages once more; a sent message adds its POST and a load.
        EXPECT_EQ(posts, test.refusal ? 0 : 2);
        EXPECT_EQ(page->problem(), test.refusal);
    }
}

TEST_F(WorkerReviewTest, ANewDirectionIsConfirmedFirst)
{
    const auto page = loaded(worker({{u"taskRevision"_s, 7}}));
    EXPECT_TRUE(page->offersDirection());
    page->setKind(u"direction"_s);
    page->setText(u"Focus on the parser"_s);
    page->send();
    EXPECT_EQ(page->question(), u"Change the direction of this task?"_s);
    ASSERT_TRUE(page->pending());
    // Dismissing drops the question but keeps the text and kind, so the second send() can ask
    // again without new input.
    page->dismissQuestion();
    EXPECT_FALSE(page->pending());
    EXPECT_EQ(vudi.requestsTo(base + u"/agent-messages"_s).size(), 1);
    page->send();
    page->confirm();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    const QList<FakeRequest> posted = vudi.requestsTo(base + u"/agent-messages"_s);
    // The log holds the first load's GET, the POST and the GET of the load that follows, so the
    // message is at index 1.
    ASSERT_EQ(posted.size(), 3);
    EXPECT_EQ(posted[1].json().value(u"expectedRevision"_s).toInt(), 7);
    EXPECT_EQ(posted[1].json().value(u"kind"_s).toString(), u"direction"_s);
}

TEST_F(WorkerReviewTest, ADirectionAReloadNoLongerOffersIsSentAsInformation)
{
    const auto page = loaded(worker({{u"taskRevision"_s, 7}}));
    page->setKind(u"direction"_s);
    // The record listed now has no taskRevision, so the reload withdraws the direction and the
    // chosen kind falls back to info.
    list({worker()});
    awaitTask(page->reload());
    ASSERT_FALSE(page->offersDirection());
    EXPECT_EQ(page->kind(), u"info"_s);

    page->setText(u"Focus on the parser"_s);
    page->send();
    // Information goes out without a question, unlike a direction.
    EXPECT_FALSE(page->pending());
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    const QList<FakeRequest> posted = vudi.requestsTo(base + u"/agent-messages"_s);
    // Two loads have already read this path, so the first POST is searched for instead of taken by
    // index.
    const auto sent = std::find_if(posted.begin(), posted.end(), [](const FakeRequest& request) {
        return request.method == "POST";
    });
    ASSERT_NE(sent, posted.end());
    EXPECT_EQ(sent->json().value(u"kind"_s).toString(), u"info"_s);
    EXPECT_FALSE(sent->json().contains(u"expectedRevision"_s));
}

TEST_F(WorkerReviewTest, ShowsTheWorkersRecordInWords)
{
    // The page is never reloaded, so the texts below come from the initial record alone. It has no
    // name, so the title falls back to a general word.
    const auto page = review(fields(R"({"chatId": "w", "turns": 12, "tokensUsed": 3400,
        "status": "needs_input", "verification": true, "acceptance": ["Builds"],
        "verificationReport": {"passed": false, "recordedAt": "today",
                               "criteria": [{"evidence": "red"}]}})"));
    EXPECT_EQ(page->title(), u"Worker"_s);
    EXPECT_EQ(page->status(), u"Needs_input"_s);
    EXPECT_EQ(page->usage(), u"12 turns \u00B7 3400 tokens"_s);
    EXPECT_EQ(page->criteria(), QStringList({u"Builds"_s}));
    EXPECT_EQ(page->verificationTitle(), u"Independent verification"_s);
    EXPECT_EQ(page->snapshot(), u"Recorded snapshot failed"_s);
    // The time of the record comes first, followed by the evidence of its criteria.
    EXPECT_EQ(page->snapshotEvidence(), QStringList({u"today"_s, u"red"_s}));
    // Verification is on but no checks have been read, which is when the page says that there are
    // none.
    EXPECT_TRUE(page->showsNoChecks());
    // U+2068 and U+2069 isolate the inserted name, so that its writing direction cannot reorder
    // the text around it.
    EXPECT_EQ(WorkerReview::checkTitle(Record(fields(R"({"isError": true})"))),
              u"\u2068Check\u2069 \u00B7 Failed"_s);
    EXPECT_EQ(WorkerReview::checkOutput(Record()), u"Waiting for output"_s);
    // A conflict outranks the integrated flag when both are set.
    EXPECT_EQ(
        WorkerReview::changeState(Record(fields(R"({"conflict": true, "integrated": true})"))),
        u"Conflict"_s);
    EXPECT_EQ(WorkerReview::sender(Record()), u"\u2068Worker\u2069"_s);
    // `passed` must be a boolean; a string such as "yes" gives no snapshot at all.
    EXPECT_FALSE(review(fields(R"({"verificationReport": {"passed": "yes"}})"))->snapshot());
}

} // namespace WorkerReviewTestLocal
