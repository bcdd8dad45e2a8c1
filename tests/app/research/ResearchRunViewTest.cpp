#include "app/research/ResearchRunView.h"
#include "app/workspace/OpenChat.h"
#include "tests/app/research/ResearchFixture.h"

namespace ResearchRunViewTestLocal {

const QString listPath = u"/api/research"_s;
const QString stopPath = u"/api/research/"_s + researchRunId + u"/stop"_s;

struct OfferCase
{
    const char* name;
    QJsonObject changes;
    bool connected;
    // The role of the run's project; empty: the project is not among the person's.
    QString role;
    bool followUp;
    bool publish;
    bool connectNote;
    bool stop;
};

class ResearchRunViewTest : public ResearchFixture
{
protected:
    std::unique_ptr<ResearchRunView> page(QJsonObject run = acceptedRun(), bool connected = true)
    {
        return std::make_unique<ResearchRunView>(
            request(), Record(std::move(run)), connected, [this] { ++closes; },
            [this]() -> QCoro::Task<void> {
                ++listLoads;
                co_return;
            });
    }

    void listProject(const QString& role)
    {
        QJsonObject project{{u"id"_s, researchProjectId}, {u"name"_s, u"Supply chain"_s}};
        if (role != u"(none)"_s)
            project.insert(u"role"_s, role);
        PartWrites::setProjects(*workspace, {Record(project)});
    }

    int closes = 0;
    int listLoads = 0;
};

TEST_F(ResearchRunViewTest, FollowUpPublishConnectNoteAndStopFollowTheRun)
{
    const QJsonArray published{u"outputs/report.md"_s};
    const std::vector<OfferCase> cases{
        {"accepted, owner", {}, true, u"owner"_s, true, true, false, false},
        {"accepted, no role counts as owner", {}, true, u"(none)"_s, true, true, false, false},
        {"accepted, member", {}, true, u"member"_s, true, false, false, false},
        {"accepted, project not listed", {}, true, {}, true, false, false, false},
        {"already published",
         {{u"publishedPaths"_s, published}},
         true,
         u"owner"_s,
         true,
         false,
         false,
         false},
        {"no notebook", {}, false, u"owner"_s, false, false, true, false},
        {"awaiting review",
         {{u"outcome"_s, u"review"_s}},
         true,
         u"owner"_s,
         false,
         false,
         false,
         false},
        {"finishing",
         {{u"state"_s, u"ending"_s}, {u"outcome"_s, u""_s}},
         true,
         u"owner"_s,
         false,
         false,
         false,
         true},
        {"running, not yet accepted",
         {{u"state"_s, u"running"_s}, {u"outcome"_s, u""_s}},
         false,
         u"owner"_s,
         false,
         false,
         false,
         true},
    };
    for (const OfferCase& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.role.isEmpty())
            PartWrites::setProjects(*workspace, {});
        else
            listProject(row.role);
        const auto shown = page(withFields(acceptedRun(), row.changes), row.connected);
        EXPECT_EQ(shown->offersFollowUp(), row.followUp);
        EXPECT_EQ(shown->offersPublish(), row.publish);
        EXPECT_EQ(shown->asksToConnect(), row.connectNote);
        EXPECT_EQ(shown->canStop(), row.stop);
        EXPECT_EQ(shown->project().has_value(), !row.role.isEmpty());
    }
}

TEST_F(ResearchRunViewTest, RowsShowTheAttemptFromTwoAndTheNamesOfPublishedFiles)
{
    EXPECT_FALSE(page(withFields(acceptedRun(), {{u"attempt"_s, 1}}))->attempt());
    EXPECT_FALSE(page()->attempt());
    EXPECT_EQ(page(withFields(acceptedRun(), {{u"attempt"_s, 2}}))->attempt(), u"2"_s);
    EXPECT_EQ(ResearchRunView::lastComponents(
                  {u"outputs/report.md"_s, u"outputs/data/table.csv"_s, u"///"_s, u""_s}),
              u"report.md, table.csv, ///, "_s);
    EXPECT_FALSE(page(withFields(acceptedRun(), {{u"chatId"_s, u""_s}}))->opensChat());
    EXPECT_FALSE(page(withFields(acceptedRun(), {{u"vantryUrl"_s, u""_s}}))->notebookLink());
    EXPECT_EQ(page()->notebookLink()->toString(),
              u"https://vantry.example.com/admin/handoffs/task-42"_s);
}

TEST_F(ResearchRunViewTest, OpeningAChatNotListedInsertsItClearsTheSearchAndClosesTheSheet)
{
    workspace->chatList().setQuery(u"battery"_s);
    const auto shown = page();
    shown->openChat();
    ASSERT_FALSE(workspace->chatList().chats().isEmpty());
    const Record inserted = workspace->chatList().chats().first();
    EXPECT_EQ(inserted.fields(),
              (QJsonObject{{u"id"_s, u"chat-research"_s}, {u"researchRunId"_s, researchRunId}}));
    EXPECT_TRUE(workspace->chatList().query().isEmpty());
    EXPECT_EQ(workspace->openChat().selected(), u"chat-research"_s);
    EXPECT_EQ(closes, 1);
}

TEST_F(ResearchRunViewTest, AStopShowsStoppingThenReloadsTheRunAndTheList)
{
    const QJsonObject running =
        withFields(acceptedRun(), {{u"state"_s, u"running"_s}, {u"outcome"_s, u""_s}});
    const QJsonObject ending = withFields(running, {{u"state"_s, u"ending"_s}});
    vudi.on("POST", stopPath, FakeReply::json(200, QJsonObject{}));
    vudi.on("GET", listPath, FakeReply::error(502, u"Vudi is restarting."_s, u"bad_gateway"_s));
    const auto shown = page(running);
    awaitTask(shown->stop());
    EXPECT_EQ(shown->activity().done(), u"Stopping"_s);
    EXPECT_EQ(shown->activity().problem(), u"Vudi is restarting."_s) << "beside Stopping";
    EXPECT_EQ(vudi.requestsTo(listPath).value(0).query.value(u"run"_s), researchRunId);
    EXPECT_EQ(listLoads, 1);

    vudi.on("GET", listPath,
            FakeReply::json(
                200, QJsonObject{{u"runs"_s, QJsonArray{withFields(acceptedRun(),
                                                                   {{u"id"_s, researchProjectId}}),
                                                        ending}}}));
    awaitTask(shown->reload());
    EXPECT_EQ(shown->stateWord(), u"Finishing"_s) << "the run with the same id, not the first";
    EXPECT_FALSE(shown->activity().problem());

    vudi.on("GET", listPath, FakeReply::json(200, QJsonObject{{u"runs"_s, QJsonArray{}}}));
    awaitTask(shown->reload());
    EXPECT_EQ(shown->stateWord(), u"Finishing"_s) << "a run no longer listed stays as it was";
    EXPECT_EQ(listLoads, 3);
}

TEST_F(ResearchRunViewTest, ARefusedStopKeepsItsSentenceThroughTheReload)
{
    vudi.on("POST", stopPath, FakeReply::error(409, u"The run is already ending."_s, u"c"_s));
    vudi.on("GET", listPath, FakeReply::error(500, u"Try again."_s, u"e"_s));
    const auto running = page(withFields(acceptedRun(), {{u"state"_s, u"running"_s}}));
    awaitTask(running->stop());
    EXPECT_EQ(running->activity().problem(), u"The run is already ending."_s);
    EXPECT_FALSE(running->activity().done());

    const auto ended = page();
    awaitTask(ended->stop());
    EXPECT_EQ(ended->activity().problem(), u"This run has ended."_s);
    EXPECT_EQ(vudi.requestsTo(stopPath).size(), 1) << "an ended run is refused before sending";
}

} // namespace ResearchRunViewTestLocal
