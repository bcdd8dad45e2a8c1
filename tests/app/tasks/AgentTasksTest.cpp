/*
 * Checks that AgentTasks reads one coworker's tasks, keeps them in order and holds on to them when
 * a later read fails. Each test registers a reply, awaits load() and then looks at tasks() and
 * problem(), where an unset tasks() means that no read has succeeded yet.
 */
#include "app/tasks/AgentTasks.h"
#include "app/tasks/TaskWords.h"
#include "tests/app/tasks/TasksFixture.h"

namespace AgentTasksTestLocal {

// Stays outside the fixture class because the class has a member named list, which would hide the
// helper called here.
QJsonArray sampleTasks()
{
    return list({taskFields({{u"state"_s, u"waiting"_s}, {u"reason"_s, u"capacity"_s}}),
                 taskFields({{u"id"_s, otherTaskId},
                             {u"objective"_s, u"\n"_s + QString(120, u'o') + u"\nmore"_s}})});
}

class AgentTasksTest : public TasksFixture
{
protected:
    // Built during construction, before SetUp() runs, so request() has to work as soon as the base
    // class is constructed.
    std::unique_ptr<AgentTasks> list = std::make_unique<AgentTasks>(request(), u"coworker 7"_s);
};

TEST_F(AgentTasksTest, ListsTheCoworkersTasksInTheServersOrder)
{
    vudi.on("GET", u"/api/agent-tasks"_s,
            FakeReply::json(200, QJsonObject{{u"tasks"_s, sampleTasks()}}));
    awaitTask(list->load());
    const QList<FakeRequest> reads = sent("GET", u"/api/agent-tasks"_s);
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(reads.first().query, (QMap<QString, QString>{{u"profileId"_s, u"coworker 7"_s}}));
    ASSERT_TRUE(list->tasks());
    ASSERT_EQ(list->tasks()->size(), 2);
    EXPECT_EQ(TaskWords::label(list->tasks()->at(0)), u"Waiting for a sandbox"_s);
    // The title is the first line with text, cut to 80 characters: 79 letters and the ellipsis.
    // The leading line break and the last line are dropped.
    EXPECT_EQ(TaskWords::title(list->tasks()->at(1)), QString(79, u'o') + u"…"_s);
}

TEST_F(AgentTasksTest, AnEmptyOrMissingListReadsAsNoTasks)
{
    // An empty array, a missing field and a value that is no array all give a set but empty list,
    // not a problem.
    for (const QJsonObject& answer :
         {QJsonObject{{u"tasks"_s, QJsonArray()}}, QJsonObject{}, object(R"({"tasks":7})")}) {
        vudi.on("GET", u"/api/agent-tasks"_s, FakeReply::json(200, answer));
        awaitTask(list->load());
        ASSERT_TRUE(list->tasks());
        EXPECT_TRUE(list->tasks()->isEmpty());
    }
}

TEST_F(AgentTasksTest, AFailedRefreshKeepsTheRows)
{
    vudi.on("GET", u"/api/agent-tasks"_s, FakeReply::error(500, u"No list."_s, u"x"_s));
    awaitTask(list->load());
    EXPECT_EQ(list->problem(), u"No list."_s);
    EXPECT_FALSE(list->tasks());

    vudi.on("GET", u"/api/agent-tasks"_s,
            FakeReply::json(200, QJsonObject{{u"tasks"_s, sampleTasks()}}));
    awaitTask(list->load());
    // A successful read clears the earlier problem, so the one seen after the next failure is new.
    EXPECT_FALSE(list->problem());
    vudi.on("GET", u"/api/agent-tasks"_s, FakeReply::error(500, u"No list."_s, u"x"_s));
    awaitTask(list->load());
    EXPECT_EQ(list->problem(), u"No list."_s);
    ASSERT_TRUE(list->tasks());
    EXPECT_EQ(list->tasks()->size(), 2);
}

} // namespace AgentTasksTestLocal
