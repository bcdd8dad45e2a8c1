/*
 * Runs an AgentView against canned server answers and checks where its message, its page and its
 * error sentence end up. A test registers an answer, awaits the task from message(), then reads
 * the fixture's finished list and the view's activity. Page changes are plain calls and need no
 * answer.
 */
#include "app/team/AgentView.h"
#include "tests/app/team/TeamFixture.h"

namespace AgentViewTestLocal {

class AgentViewTest : public TeamFixture
{
protected:
    AgentView view{request(), Record(specialistAgent()),
                   Record(teamObject(R"({"enabled": true, "team": true})"))};
    const QString homePath = u"/api/agents/"_s + specialistId + u"/home"_s;
};

TEST_F(AgentViewTest, MessagingOpensTheCoworkersHomeConversation)
{
    vudi.on("POST", homePath,
            FakeReply::json(200, QJsonObject{{u"home"_s, QJsonObject{{u"id"_s, teamChatId}}}}));
    awaitTask(view.message());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0)->id(), teamChatId);
    EXPECT_EQ(view.activity().problem(), std::nullopt);
    EXPECT_FALSE(view.activity().busy());
}

TEST_F(AgentViewTest, AHomeWithoutIdOrAFailureStaysWithItsSentence)
{
    // The first two answers succeed but hold no id, one with an empty home and one with no home at
    // all, and both must give the same sentence. The third passes on the server's own words.
    const std::vector<std::pair<FakeReply, QString>> answers{
        {FakeReply::json(200, QJsonObject{{u"home"_s, QJsonObject()}}),
         u"No current conversation."_s},
        {FakeReply::json(200, QJsonObject()), u"No current conversation."_s},
        {FakeReply::error(401, u"Sign in again."_s, u"auth"_s), u"Sign in again."_s},
    };
    for (const auto& [reply, sentence] : answers) {
        SCOPED_TRACE(sentence.toStdString());
        vudi.on("POST", homePath, reply);
        awaitTask(view.message());
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_EQ(view.activity().problem(), sentence);
    }
    // This page keeps its failures to itself, a 401 included.
    EXPECT_EQ(expired, 0);
}

TEST_F(AgentViewTest, AnIdThatIsNoUuidIsRefusedBeforeAnythingIsSent)
{
    // Joined into the home path, this id would point outside /api/agents/.
    AgentView stray(request(), Record(teamObject(R"({"id": "../admin", "state": "active"})")),
                    Record());
    // Dropping earlier requests makes the empty list below speak for message() alone.
    forgetRequests();
    awaitTask(stray.message());
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(stray.activity().problem(), u"This coworker is not available."_s);
}

TEST_F(AgentViewTest, ItsButtonsShowTheCoworkersPages)
{
    // No close comes between the calls, so each open must replace the page before it.
    view.openWork();
    EXPECT_EQ(view.page(), ServerPage(ServerPage::Kind::Agent, specialistId));
    view.openProfile();
    EXPECT_EQ(view.page(), ServerPage(ServerPage::Kind::Profile, specialistId));
    view.openAccess();
    EXPECT_EQ(view.page(), ServerPage(ServerPage::Kind::Access, specialistId));
    view.pageClosed();
    EXPECT_EQ(view.page(), std::nullopt);
}

} // namespace AgentViewTestLocal
