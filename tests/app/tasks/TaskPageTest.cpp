/*
 * Checks how a task page loads and how it sends steps. A load reads the task, then its events,
 * reads the task again if the events are newer, and marks as seen what the task covered; the tests
 * make each of these stages fail, name another task or arrive late. The second fixture starts from
 * a loaded, running task and checks messages, confirmed steps and skill drafts. Its tests count
 * requests from zero, because the fixture forgets those of its own load.
 */
#include "app/tasks/TaskPage.h"
#include "tests/app/tasks/TasksFixture.h"
#include "tests/support/AsRead.h"

namespace TaskPageTestLocal {

class TaskPageTest : public TasksFixture
{
protected:
    std::unique_ptr<TaskPage> makePage(const QString& id = taskId)
    {
        return std::make_unique<TaskPage>(request(), id);
    }

    // These paths use the usual task id, not one passed to makePage().
    QString taskPath() const { return u"/api/agent-tasks/"_s + taskId; }
    QString eventsPath() const { return taskPath() + u"/events"_s; }
    QString seenPath() const { return taskPath() + u"/seen"_s; }
};

// One row of the table below: what the task and its events say, and which requests should follow.
// An unset sequence means the task has no such field.
struct SeenCase
{
    const char* name;
    std::optional<qint64> lastSeq;
    std::optional<qint64> seenSeq;
    QList<qint64> events;
    // How often the task is read, and what is marked as seen.
    int taskReads;
    std::optional<qint64> marked;
};

TEST_F(TaskPageTest, ReadsTheTaskAgainWhenItsEventsAreNewerAndMarksWhatWasRead)
{
    // In the first row event 12 is newer than the task's last, 10, so the task is read twice. The
    // second answer still says 10, so 10 is marked and not 12: the task shown does not cover the
    // later events. In the last row event 5 is not newer than 5, so one read is enough and 5 is
    // marked.
    const std::vector<SeenCase> cases{
        {"events beyond the task's last", 10, 8, {11, 12}, 2, 10},
        {"already seen up to the task's last", 10, 10, {11, 12}, 2, std::nullopt},
        {"no last seq on the task", std::nullopt, std::nullopt, {3}, 2, std::nullopt},
        {"no events", 4, std::nullopt, {}, 1, std::nullopt},
        {"first read, nothing seen", 5, std::nullopt, {4, 5}, 1, 5},
    };
    for (const SeenCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one server, so without this the counts would add up from row to row.
        forgetRequests();
        QJsonObject task = taskFields();
        // An unset value leaves the field out, which is not the same as sending null or 0.
        if (row.lastSeq)
            task.insert(u"lastSeq"_s, *row.lastSeq);
        if (row.seenSeq)
            task.insert(u"seenSeq"_s, *row.seenSeq);
        answerTask(task);
        QList<QJsonObject> events;
        for (qint64 seq : row.events)
            events.append(event(seq, u"created"_s));
        answerEvents(events);
        vudi.on("POST", seenPath(), FakeReply::json(200, QJsonObject{}));

        auto page = makePage();
        awaitTask(page->load());
        EXPECT_EQ(page->task().text(u"id"_s), taskId);
        EXPECT_EQ(page->events().size(), row.events.size());
        EXPECT_FALSE(page->problem());
        EXPECT_EQ(sent("GET", taskPath()).size(), row.taskReads);
        const QList<FakeRequest> marks = sent("POST", seenPath());
        if (row.marked) {
            ASSERT_EQ(marks.size(), 1);
            // Compared as bytes, so the sequence must be a plain number and the only field.
            EXPECT_EQ(marks.first().body,
                      QByteArray(R"({"seq":)") + QByteArray::number(*row.marked) + '}');
        } else {
            EXPECT_TRUE(marks.isEmpty());
        }
    }
}

TEST_F(TaskPageTest, AnAnswerAboutAnotherTaskShowsUnavailableAndReadsNoEvents)
{
    // Loads a good task first, so there is something the bad answers could wrongly replace.
    answerTask(taskFields({{u"lastSeq"_s, 1}}));
    answerEvents({event(1, u"created"_s)});
    auto page = makePage();
    awaitTask(page->load());
    ASSERT_EQ(page->events().size(), 1);

    // A task with another id and one with no id at all must be treated alike. The page reports the
    // problem, stops before the events and keeps what it showed.
    for (const QJsonObject& task : {taskFields({{u"id"_s, otherTaskId}}), QJsonObject{}}) {
        forgetRequests();
        answerTask(task);
        awaitTask(page->load());
        EXPECT_EQ(page->problem(), u"This task is not available."_s);
        EXPECT_TRUE(sent("GET", eventsPath()).isEmpty());
        EXPECT_EQ(page->task().text(u"id"_s), taskId);
        EXPECT_EQ(page->events().size(), 1);
    }
}

TEST_F(TaskPageTest, AnIdThatIsNoUuidSendsNothing)
{
    // The id would become part of a request path, so it is checked before anything is sent.
    auto page = makePage(u"../admin"_s);
    awaitTask(page->load());
    EXPECT_EQ(page->problem(), u"This task is not available."_s);
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(TaskPageTest, TheSecondReadKeepsTheFirstAnswerWhenItNamesAnotherTask)
{
    int reads = 0;
    // A function in place of a fixed answer lets the two reads of one load differ.
    vudi.on("GET", taskPath(), [&reads](const FakeRequest&) {
        ++reads;
        const QJsonObject task = reads == 1
                                     ? taskFields({{u"lastSeq"_s, 1}, {u"title"_s, u"First"_s}})
                                     : taskFields({{u"id"_s, otherTaskId}});
        return FakeReply::json(200, QJsonObject{{u"task"_s, task}});
    });
    // Event 2 is newer than the first answer's lastSeq 1, which is what causes the second read.
    answerEvents({event(2, u"created"_s)});
    vudi.on("POST", seenPath(), FakeReply::json(200, QJsonObject{}));
    auto page = makePage();
    awaitTask(page->load());
    EXPECT_EQ(reads, 2);
    // The first answer is good on its own, so a second one about another task is ignored and
    // causes no error line.
    EXPECT_EQ(page->task().text(u"title"_s), u"First"_s);
    EXPECT_FALSE(page->problem());
}

TEST_F(TaskPageTest, AFailedSecondReadShowsItsErrorAndKeepsWhatWasShown)
{
    answerTask(taskFields({{u"lastSeq"_s, 1}, {u"title"_s, u"Shown"_s}}));
    answerEvents({event(1, u"created"_s)});
    vudi.on("POST", seenPath(), FakeReply::json(200, QJsonObject{}));
    auto page = makePage();
    awaitTask(page->load());

    // Counts from the second load on; the load above has already used its own answer.
    int reads = 0;
    vudi.on("GET", taskPath(), [&reads](const FakeRequest&) {
        ++reads;
        if (reads == 1)
            return FakeReply::json(200, QJsonObject{{u"task"_s, taskFields({{u"lastSeq"_s, 1}})}});
        return FakeReply::error(503, u"The server is busy."_s, u"busy"_s);
    });
    // Event 2 is again newer than lastSeq 1, so the load goes on to the read that fails.
    answerEvents({event(1, u"created"_s), event(2, u"message"_s)});
    awaitTask(page->load());
    EXPECT_EQ(page->problem(), u"The server is busy."_s);
    // The first read of this load succeeded, with the default title, and two events arrived. None
    // of it is applied: a load that fails late leaves the page as it was.
    EXPECT_EQ(page->task().text(u"title"_s), u"Shown"_s);
    EXPECT_EQ(page->events().size(), 1);
}

TEST_F(TaskPageTest, AFailedSeenMarkLeavesNoErrorLine)
{
    answerTask(taskFields({{u"lastSeq"_s, 2}}));
    answerEvents({event(2, u"created"_s)});
    vudi.on("POST", seenPath(), FakeReply::error(500, u"Nope."_s, u"x"_s));
    auto page = makePage();
    awaitTask(page->load());
    EXPECT_EQ(sent("POST", seenPath()).size(), 1);
    // Marking as seen is a side step. The task was read, so its failure is kept from the person.
    EXPECT_FALSE(page->problem());
    EXPECT_EQ(page->task().text(u"id"_s), taskId);
}

TEST_F(TaskPageTest, OnlyTheNewestLoadApplies)
{
    answerEvents({});
    vudi.on("GET", taskPath(),
            FakeReply::json(200, QJsonObject{{u"task"_s, taskFields({{u"title"_s, u"Old"_s}})}})
                .held());
    auto page = makePage();
    // Starts the older load without awaiting it, since its answer is held.
    page->reload();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    answerTask(taskFields({{u"title"_s, u"New"_s}}));
    awaitTask(page->load());
    EXPECT_EQ(page->task().text(u"title"_s), u"New"_s);
    // The older answer now comes in last. Applying answers in order of arrival would bring "Old"
    // back.
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return sent("GET", taskPath()).size() == 2; }));
    // The count above can already be 2 before the late answer is handled, so this gives the page
    // time to react to it.
    settle();
    EXPECT_EQ(page->task().text(u"title"_s), u"New"_s);
}

// Starts each test with a loaded, running task.
class TaskActionTest : public TaskPageTest
{
protected:
    TaskActionTest()
    {
        answerTask(taskFields({{u"state"_s, u"running"_s}}));
        answerEvents({});
        page = makePage();
        awaitTask(page->load());
        // From here on received() and sent() hold what the test itself causes, so an empty list
        // proves that a step sent nothing.
        forgetRequests();
    }

    // The JSON bodies posted to a path, in the order they were sent.
    QList<QJsonObject> bodies(const QString& path) const
    {
        QList<QJsonObject> found;
        for (const FakeRequest& request : sent("POST", path))
            found.append(request.json());
        return found;
    }

    QString messagesPath() const { return taskPath() + u"/messages"_s; }
    QString controlPath() const { return taskPath() + u"/control"_s; }

    std::unique_ptr<TaskPage> page;
};

TEST_F(TaskActionTest, ARefusedMessageSendsNothingAndShowsItsSentence)
{
    // Blanks and line breaks alone do not count as a message. apply() is called despite canSend()
    // to show that it checks the text itself.
    page->setMessage(u" \n "_s);
    EXPECT_FALSE(page->canSend());
    awaitTask(page->apply(WorkAction::message(page->message()), std::nullopt));
    EXPECT_EQ(page->problem(), u"Write a message."_s);
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(TaskActionTest, AFailedSendKeepsTheKeyAndTheTextAndASuccessRenewsBoth)
{
    page->setMessage(u"  Use the new API  "_s);
    // Read after setMessage(), because an edit changes the key.
    const QString key = page->key();
    vudi.on("POST", messagesPath(), FakeReply::error(500, u"Try later."_s, u"x"_s));
    awaitTask(page->apply(WorkAction::message(page->message()), std::nullopt));
    EXPECT_EQ(page->problem(), u"Try later."_s);
    EXPECT_EQ(page->key(), key);
    EXPECT_EQ(page->message(), u"  Use the new API  "_s);

    vudi.on("POST", messagesPath(), FakeReply::json(200, QJsonObject{}));
    awaitTask(page->apply(WorkAction::message(page->message()), std::nullopt));
    const QList<QJsonObject> sentBodies = bodies(messagesPath());
    ASSERT_EQ(sentBodies.size(), 2);
    // The repeat is equal to the first request down to its key, so the server can recognise it as
    // the same message if the first one got through after all. The text goes out untrimmed.
    EXPECT_EQ(sentBodies[0], sentBodies[1]);
    EXPECT_EQ(sentBodies[1], (QJsonObject{{u"text"_s, u"  Use the new API  "_s},
                                          {u"kind"_s, u"info"_s},
                                          {u"requestKey"_s, key}}));
    EXPECT_NE(page->key(), key);
    EXPECT_TRUE(page->message().isEmpty());
    EXPECT_FALSE(page->busy());
    EXPECT_FALSE(page->problem());
    // One read over both sends; a reload after the failed one as well would make it 2.
    EXPECT_EQ(sent("GET", taskPath()).size(), 1);
}

TEST_F(TaskActionTest, EveryEditGivesTheNextStepANewKey)
{
    const QString first = page->key();
    page->setMessage(u"a"_s);
    const QString second = page->key();
    page->setMessage(u"ab"_s);
    EXPECT_NE(first, second);
    EXPECT_NE(second, page->key());
}

TEST_F(TaskActionTest, AConfirmedStepCarriesTheRevisionHeldWhenAsked)
{
    page->askStop();
    ASSERT_TRUE(page->pending());
    EXPECT_EQ(asRead(page->pending()->question), u"Stop “Tidy the docs”?"_s);
    // The task moves on to revision 4 while the question is open.
    answerTask(taskFields({{u"state"_s, u"running"_s}, {u"revision"_s, 4}}));
    awaitTask(page->load());
    EXPECT_EQ(page->task().number(u"revision"_s), 4);

    vudi.on("POST", controlPath(), FakeReply::json(200, QJsonObject{}));
    page->confirm();
    EXPECT_FALSE(page->pending());
    // confirm() returns before the request is done, so the wait looks for the request as well as
    // for the end of the work.
    ASSERT_TRUE(waitUntil([&] { return !page->busy() && !sent("POST", controlPath()).isEmpty(); }));
    const QJsonObject body = bodies(controlPath()).first();
    EXPECT_EQ(body.value(u"action"_s), u"stop"_s);
    // The revision from the time of the question, not the 4 loaded since. The person agreed to
    // stop the task as it was then, and the server can refuse if it has changed.
    EXPECT_EQ(body.value(u"expectedRevision"_s).toInteger(), 3);
}

TEST_F(TaskActionTest, CancellingTheQuestionSendsNothing)
{
    // Pointers to the three asking methods, so each question gets the same check.
    for (const auto ask : {&TaskPage::askStop, &TaskPage::askResume, &TaskPage::askRedirect}) {
        page->setMessage(u"New goal"_s);
        (page.get()->*ask)();
        ASSERT_TRUE(page->pending());
        page->dismiss();
        EXPECT_FALSE(page->pending());
    }
    // Gives a request sent by mistake time to arrive before the list is checked.
    settle();
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(TaskActionTest, TheQuestionsNameTheTaskBetweenCurlyQuotes)
{
    page->setMessage(u"x"_s);
    const std::vector<std::tuple<void (TaskPage::*)(), QString, QString>> cases{
        {&TaskPage::askRedirect, u"Change the objective of “Tidy the docs”?"_s,
         u"It works toward the new objective from here. What it already did stays."_s},
        {&TaskPage::askResume, u"Resume “Tidy the docs”?"_s,
         u"Review what already ran before continuing. A new attempt may repeat unfinished "
         "actions."_s},
        {&TaskPage::askStop, u"Stop “Tidy the docs”?"_s,
         u"It ends now and its unfinished steps don’t run. What it already did stays."_s},
    };
    for (const auto& [ask, question, consequence] : cases) {
        (page.get()->*ask)();
        ASSERT_TRUE(page->pending());
        EXPECT_EQ(asRead(page->pending()->question), question);
        EXPECT_EQ(page->pending()->consequence, consequence);
        page->dismiss();
    }
}

TEST_F(TaskActionTest, SkillDrafts)
{
    const QString draftPath = taskPath() + u"/skill-draft"_s;
    // The task is still running, so the page refuses on its own and sends nothing.
    awaitTask(page->draftSkill());
    EXPECT_EQ(page->problem(), u"Only a completed task can be saved as a skill."_s);
    EXPECT_TRUE(received().isEmpty());

    answerTask(taskFields({{u"state"_s, u"completed"_s}}));
    awaitTask(page->load());
    // A success status is not enough: the answer has a skill but no id, so the page has nothing to
    // point to and reports the draft as unconfirmed.
    vudi.on("POST", draftPath, FakeReply::json(200, QJsonObject{{u"skill"_s, QJsonObject{}}}));
    awaitTask(page->draftSkill());
    EXPECT_EQ(page->problem(), u"The draft could not be confirmed."_s);
    EXPECT_FALSE(page->skill());

    vudi.on("POST", draftPath, FakeReply::json(200, object(R"({"skill":{"id":"skill-9"}})")));
    awaitTask(page->draftSkill());
    EXPECT_EQ(page->skill(), u"skill-9"_s);
    EXPECT_FALSE(page->busy());
}

} // namespace TaskPageTestLocal
