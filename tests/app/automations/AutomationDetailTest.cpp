/*
 * Checks the page of one automation: what it loads, which actions it sends and which it refuses. A
 * page starts from the record it is given; load() then looks for that automation in the list and
 * reads its runs. After a toggle, a run or a cancel, act() loads again, while a removal calls the
 * dismiss callback instead. The tests count requests to tell a reload from a refusal made without
 * the server.
 */
#include "app/automations/AutomationDetail.h"
#include "tests/app/PartWrites.h"
#include "tests/app/automations/AutomationsFixture.h"

namespace AutomationDetailTestLocal {

const QString hookId = u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
const QString runId = u"7c6b5a49-3827-4165-9e8d-7c6b5a493827"_s;
const QString listPath = u"/api/automations"_s;
const QString hookPath = u"/api/automations/"_s + hookId;

QJsonObject hook(const QString& prompt = u"Summarise the deploy"_s)
{
    return QJsonObject{{u"id"_s, hookId},         {u"name"_s, u"Deploy notes"_s},
                       {u"kind"_s, u"webhook"_s}, {u"chatId"_s, u"c1"_s},
                       {u"enabled"_s, true},      {u"canManage"_s, true},
                       {u"prompt"_s, prompt}};
}

// The first run is the queued one and has a full id, as it is the one a test cancels; the others
// are done and use their index as id.
QJsonArray runs(int count)
{
    QJsonArray list;
    for (int index = 0; index < count; ++index)
        list.append(QJsonObject{{u"id"_s, index == 0 ? runId : QString::number(index)},
                                {u"status"_s, index == 0 ? u"queued"_s : u"done"_s}});
    return list;
}

class AutomationDetailTest : public AutomationsFixture
{
protected:
    AutomationDetailTest()
    {
        vudi.on("GET", listPath,
                FakeReply::json(200, QJsonObject{{u"automations"_s, QJsonArray{hook()}}}));
        // Twelve runs, two more than the page shows, so the cut to ten can be seen.
        vudi.on("GET", hookPath + u"/runs"_s,
                FakeReply::json(200, QJsonObject{{u"runs"_s, runs(12)}}));
    }

    // The test holds the page in a local variable, so it goes away before the counter its callback
    // writes to.
    std::unique_ptr<AutomationDetail> page(QJsonObject initial = hook())
    {
        return std::make_unique<AutomationDetail>(api, workspace->chatList(), Record(initial),
                                                  [this] { ++dismissals; });
    }

    int dismissals = 0;
};

TEST_F(AutomationDetailTest, LoadFindsTheAutomationInTheListAndShowsTenRuns)
{
    // The automation itself has only the chat's id, so the title "Ops" has to come from the
    // workspace's chats.
    PartWrites::setChats(*workspace, {chatRecord(u"c1"_s, std::nullopt, u"Ops"_s)});
    // The old name makes it visible that load() replaces the opening record with the one from the
    // list.
    QJsonObject stale = hook();
    stale.insert(u"name"_s, u"Old name"_s);
    const std::unique_ptr<AutomationDetail> detail = page(stale);
    EXPECT_EQ(detail->current().text(u"name"_s), u"Old name"_s);
    awaitTask(detail->load());
    EXPECT_EQ(detail->current().text(u"name"_s), u"Deploy notes"_s);
    ASSERT_TRUE(detail->runs());
    EXPECT_EQ(detail->runs()->size(), 12);
    EXPECT_EQ(detail->shownRuns().size(), 10);
    EXPECT_EQ(detail->chatTitle(), u"Ops"_s);
    EXPECT_EQ(detail->url(), vudi.originText() + u"/api/webhooks/"_s + hookId);

    // With the automation gone from the list, the page goes back to the record it was opened with,
    // which is why the old name returns. The twelve runs already read stay.
    vudi.on("GET", listPath, FakeReply::json(200, QJsonObject{{u"automations"_s, QJsonArray()}}));
    awaitTask(detail->load());
    EXPECT_EQ(detail->problem(), u"It was deleted, or you can no longer see it."_s);
    EXPECT_EQ(detail->current().text(u"name"_s), u"Old name"_s);
    EXPECT_EQ(detail->runs()->size(), 12);
}

TEST_F(AutomationDetailTest, ActionsSendThenReloadOrRefuse)
{
    const struct
    {
        const char* name;
        AutomationAction action;
        QByteArray method;
        QString path;
    } cases[] = {
        {"switch off", AutomationAction::toggle(false), "PATCH", hookPath},
        {"run now", AutomationAction::run(), "POST", hookPath + u"/run"_s},
        {"cancel a queued run", AutomationAction::cancel(Record(runs(1).first().toObject())),
         "DELETE", hookPath + u"/runs/"_s + runId},
    };
    const std::unique_ptr<AutomationDetail> detail = page();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        vudi.on(row.method, row.path, FakeReply::json(200, QJsonObject()));
        // Taken anew in each round, because the rounds before have added loads of their own.
        const qsizetype loads = vudi.requestsTo(listPath).size();
        awaitTask(detail->act(row.action));
        EXPECT_EQ(vudi.requestsTo(row.path).size(), 1);
        EXPECT_EQ(vudi.requestsTo(listPath).size(), loads + 1);
        EXPECT_FALSE(detail->busy());
        EXPECT_EQ(detail->problem(), std::nullopt);
    }

    const qsizetype sent = vudi.requests().size();
    // A prompt of only spaces and newlines counts as none.
    const std::unique_ptr<AutomationDetail> empty = page(hook(u" \n "_s));
    awaitTask(empty->act(AutomationAction::run()));
    EXPECT_EQ(empty->problem(), u"This automation has no saved prompt."_s);
    QJsonObject foreign = hook();
    foreign.insert(u"canManage"_s, false);
    const std::unique_ptr<AutomationDetail> watched = page(foreign);
    awaitTask(watched->act(AutomationAction::remove()));
    EXPECT_EQ(watched->problem(), u"Only its creator or the project owner manages it."_s);
    EXPECT_FALSE(watched->busy());
    // The total over all paths is unchanged, so both refusals came before any request.
    EXPECT_EQ(vudi.requests().size(), sent);

    // Takes the place of the 200 set in the loop. The server's own sentence becomes the problem,
    // and the page must be free for another action.
    vudi.on("POST", hookPath + u"/run"_s, FakeReply::error(429, u"Slow down."_s, u"rate"_s));
    awaitTask(detail->act(AutomationAction::run()));
    EXPECT_EQ(detail->problem(), u"Slow down."_s);
    EXPECT_FALSE(detail->busy());
}

TEST_F(AutomationDetailTest, ANewTokenIsHeldUntilDoneAndDeleteCloses)
{
    const std::unique_ptr<AutomationDetail> detail = page();
    vudi.on("POST", hookPath + u"/token"_s,
            FakeReply::json(200, QJsonObject{{u"token"_s, u"whk_secret"_s}}));
    awaitTask(detail->act(AutomationAction::newToken(), Record(hook())));
    EXPECT_EQ(detail->token(), u"whk_secret"_s);
    detail->clearToken();
    EXPECT_EQ(detail->token(), std::nullopt);

    vudi.on("DELETE", hookPath, FakeReply::json(200, QJsonObject()));
    const qsizetype loads = vudi.requestsTo(listPath).size();
    awaitTask(detail->act(AutomationAction::remove()));
    EXPECT_EQ(dismissals, 1);
    // A removal must not load again: a list without the automation would put the "It was deleted"
    // problem on a page that is closing.
    EXPECT_EQ(vudi.requestsTo(listPath).size(), loads);
    EXPECT_FALSE(detail->busy());
}

} // namespace AutomationDetailTestLocal
