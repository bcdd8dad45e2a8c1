/*
 * Checks the sandbox list, the server-wide limit and the node section, first as a model and then
 * through the widget. A reload reads three paths one after another, and the fixture's answer
 * method sets the replies for all of them. Saving the limit and stopping a sandbox each end with a
 * read from the server, of the limit in one case and of the list in the other. Tests that look at
 * a single action note the length of the request log beforehand with received, then count only the
 * reads and writes after that point.
 */
#include "app/admin/AdminSandboxes.h"
#include "app/admin/AdminPage.h"
#include "app/admin/AdminSandboxesWidget.h"
#include "app/kit/Words.h"
#include "tests/app/admin/AdminWindow.h"
#include "tests/support/AsRead.h"

#include <QMessageBox>
#include <QSpinBox>

namespace AdminSandboxesTestLocal {

const QString sandboxesPath = u"/api/admin/sandboxes"_s;
const QString limitsPath = u"/api/admin/server-limits"_s;
const QString nodesPath = u"/api/admin/sandbox-nodes"_s;

class AdminSandboxesTest : public AdminFixture
{
protected:
    // Sets all three replies at once because reload reads all three paths. The arrays are wrapped
    // under their keys, while limits is the whole body, so a test can leave out single limit
    // fields.
    void answer(const QJsonArray& sandboxes, const QJsonObject& limits, const QJsonArray& nodes)
    {
        vudi.on("GET", sandboxesPath,
                FakeReply::json(200, QJsonObject{{u"sandboxes"_s, sandboxes}}));
        vudi.on("GET", limitsPath, FakeReply::json(200, limits));
        vudi.on("GET", nodesPath, FakeReply::json(200, QJsonObject{{u"nodes"_s, nodes}}));
    }

    AdminSandboxes page{api, request.account};
};

TEST_F(AdminSandboxesTest, BeforeAnyAnswerTheStepperShowsSixAndTheFooterZeros)
{
    // The stepper starts at 6 on its own, while the footer's default is 0 until the server names
    // one. Saving is on because no stored limit has been read yet that 6 could match.
    EXPECT_EQ(page.limit(), 6);
    EXPECT_EQ(page.limitLabel(), u"Agent sandboxes at once · 6"_s);
    EXPECT_TRUE(page.saveEnabled());
    EXPECT_EQ(page.footer(),
              u"For everyone on this server; more wait their turn. 0 running now · default 0."_s);
    EXPECT_TRUE(page.sandboxes().isEmpty());
    EXPECT_FALSE(page.showsNodes());
}

TEST_F(AdminSandboxesTest, RowsAndNodesReadWhatTheServerSent)
{
    // The expected text passes this same time through Words::date, so the test does not depend on
    // how a date is written out.
    const QString active = u"2026-05-02T08:00:00Z"_s;
    // States come out in title case whatever their case in the answer: "STARTING" becomes
    // "Starting". The second entry also shows the fallbacks: an empty title gets a stock one, a
    // missing e-mail leaves a gap between the dots, a missing node reads as local and a missing
    // time as a dash.
    const struct
    {
        QJsonObject sandbox;
        QString title;
        QString detail;
    } sandboxes[] = {
        {{{u"chatTitle"_s, u"Tax return"_s},
          {u"state"_s, u"running idle"_s},
          {u"userEmail"_s, u"ada@example.com"_s},
          {u"node"_s, u"edge-2"_s},
          {u"lastActiveAt"_s, active}},
         u"Tax return"_s,
         u"Running Idle · ada@example.com · edge-2 · active "_s + Words::date(active)},
        {{{u"chatTitle"_s, u""_s}, {u"state"_s, u"STARTING"_s}},
         u"Untitled agent chat"_s,
         u"Starting ·  · local · active —"_s},
    };
    for (const auto& entry : sandboxes) {
        EXPECT_EQ(AdminSandboxes::title(Record(entry.sandbox)), entry.title);
        EXPECT_EQ(asRead(AdminSandboxes::detail(Record(entry.sandbox))), entry.detail);
    }
    // The node with the id "local" is labelled Vudi, and the other one by its id. Without counts,
    // running reads as 0 and the cap as "server".
    const struct
    {
        QJsonObject node;
        QString label;
        QString value;
    } nodes[] = {
        {{{u"id"_s, u"local"_s}, {u"state"_s, u"active"_s}, {u"running"_s, 3}, {u"cap"_s, 8}},
         u"Vudi"_s,
         u"Active · 3 running · cap 8"_s},
        {{{u"id"_s, u"edge-2"_s}, {u"state"_s, u"draining"_s}},
         u"edge-2"_s,
         u"Draining · 0 running · cap server"_s},
    };
    for (const auto& entry : nodes) {
        EXPECT_EQ(AdminSandboxes::nodeLabel(Record(entry.node)), entry.label);
        EXPECT_EQ(AdminSandboxes::nodeValue(Record(entry.node)), entry.value);
    }
}

TEST_F(AdminSandboxesTest, AReloadReadsTheListThenTheLimitsThenTheNodes)
{
    answer({QJsonObject{{u"chatId"_s, personId}}},
           {{u"agentSandboxes"_s, 4}, {u"runningSandboxes"_s, 1}, {u"defaultAgentSandboxes"_s, 6}},
           {QJsonObject{{u"id"_s, u"local"_s}}});
    awaitTask(page.reload());
    QStringList order;
    for (const FakeRequest& sent : vudi.requests())
        order.append(sent.path);
    // The whole log is compared, so an extra request fails the test just as a wrong order does.
    EXPECT_EQ(order, (QStringList{sandboxesPath, limitsPath, nodesPath}));
    EXPECT_EQ(page.sandboxes().size(), 1);
    EXPECT_EQ(page.limit(), 4);
    // The stepper holds the 4 just read, so there is no change to save.
    EXPECT_FALSE(page.saveEnabled());
    EXPECT_EQ(page.footer(),
              u"For everyone on this server; more wait their turn. 1 running now · default 6."_s);
    // One node: no section.
    EXPECT_FALSE(page.showsNodes());

    answer({}, {{u"runningSandboxes"_s, 0}},
           {QJsonObject{{u"id"_s, u"local"_s}}, QJsonObject{{u"id"_s, u"edge-2"_s}}});
    // 9 is neither the starting 6 nor the 4 read before, so finding it after the reload shows that
    // the stepper was left alone.
    page.setLimit(9);
    awaitTask(page.reload());
    // A limits answer without the limit leaves the stepper and keeps "Save limit" on.
    EXPECT_EQ(page.limit(), 9);
    EXPECT_TRUE(page.saveEnabled());
    EXPECT_TRUE(page.showsNodes());

    // The two failures stay silent. The node section disappears although it was showing a moment
    // ago, and no problem is reported, while the list itself still loads.
    vudi.on("GET", nodesPath, FakeReply::error(500, u"No nodes."_s, {}));
    vudi.on("GET", limitsPath, refused());
    awaitTask(page.reload());
    EXPECT_FALSE(page.showsNodes());
    EXPECT_EQ(page.page().activity().problem(), std::nullopt);
    // The limits are read outside the runner: no 403 rule there.
    EXPECT_TRUE(isAdmin());
}

TEST_F(AdminSandboxesTest, ASavedLimitIsReadBackFromTheServer)
{
    answer({}, {{u"agentSandboxes"_s, 4}}, {});
    // The save is refused, so the 12 set below must not remain as if it had been stored.
    vudi.on("PATCH", limitsPath, FakeReply::error(409, u"Someone else changed it."_s, {}));
    awaitTask(page.reload());
    page.setLimit(12);
    // Marks the log after the first reload, so that only requests made by the save are looked at.
    const qsizetype from = received();
    awaitTask(page.saveLimit());
    EXPECT_EQ(writes(from), QStringList{u"PATCH "_s + limitsPath});
    // The limit is read again after a refused save too, and that read comes last on this path.
    EXPECT_EQ(vudi.requestsTo(limitsPath).last().method, "GET");
    // The read back succeeds, yet it must not wipe the message from the failed write.
    EXPECT_EQ(page.page().activity().problem(), u"Someone else changed it."_s);
    // The stepper went from 4 to 12 and is back at the server's 4.
    EXPECT_EQ(page.limit(), 4);
}

TEST_F(AdminSandboxesTest, StoppingSendsForAUuidOnlyAndReloadsJustTheList)
{
    answer({}, {}, {});
    vudi.on("POST", sandboxesPath + u"/"_s + personId + u"/stop"_s,
            FakeReply::json(200, QJsonObject{}));
    // For an id that is not a UUID nothing is posted and the user is told to reload, but the list
    // is still read again.
    const struct
    {
        QString chat;
        QStringList written;
        std::optional<QString> done;
        std::optional<QString> problem;
    } cases[] = {
        {personId,
         {u"POST "_s + sandboxesPath + u"/"_s + personId + u"/stop"_s},
         u"Stopped"_s,
         std::nullopt},
        {u"not-a-uuid"_s, {}, std::nullopt, u"Reload this list."_s},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.chat.toStdString());
        const qsizetype from = received();
        const Record sandbox(QJsonObject{{u"chatId"_s, entry.chat}});
        // Asking comes before stopping, as it does behind the confirmation box in the widget.
        // After either outcome stopping() must be empty again.
        page.askStop(sandbox);
        awaitTask(page.stop(sandbox));
        EXPECT_FALSE(page.stopping());
        EXPECT_EQ(writes(from), entry.written);
        // Only the list is read, and only once. The footer's running count arrives with the
        // limits, so a stop does not refresh it from the server.
        EXPECT_EQ(reads(sandboxesPath, from), 1);
        EXPECT_EQ(reads(limitsPath, from), 0);
        EXPECT_EQ(reads(nodesPath, from), 0);
        EXPECT_EQ(page.page().activity().done(), entry.done);
        EXPECT_EQ(page.page().activity().problem(), entry.problem);
    }
}

class AdminSandboxesWidgetTest : public AdminWindow
{
protected:
    // Seeing a write in the log only means that it was sent. This waits for the rest of the action
    // as well, including the read that follows it.
    bool idle(AdminPage& page)
    {
        return waitUntil([&] { return !page.activity().busy(); });
    }
};

TEST_F(AdminSandboxesWidgetTest, SandboxesSaveTheLimitAndStopOne)
{
    // The chat id has to be a UUID, or the stop at the end of this test would not be sent.
    const QString chat = personId;
    vudi.on(
        "GET", u"/api/admin/sandboxes"_s,
        FakeReply::json(200, QJsonObject{{u"sandboxes"_s,
                                          QJsonArray{QJsonObject{
                                              {u"chatId"_s, chat},
                                              {u"chatTitle"_s, u"Quarterly numbers"_s},
                                              {u"state"_s, u"running"_s},
                                              {u"userEmail"_s, u"ada@example.com"_s},
                                              {u"lastActiveAt"_s, u"2026-05-02T08:00:00Z"_s}}}}}));
    vudi.on("GET", u"/api/admin/server-limits"_s,
            FakeReply::json(200, QJsonObject{{u"agentSandboxes"_s, 4},
                                             {u"runningSandboxes"_s, 1},
                                             {u"defaultAgentSandboxes"_s, 6}}));
    // Two nodes, because the section stays hidden for one.
    vudi.on("GET", u"/api/admin/sandbox-nodes"_s,
            FakeReply::json(
                200, QJsonObject{{u"nodes"_s, QJsonArray{QJsonObject{{u"id"_s, u"local"_s},
                                                                     {u"state"_s, u"active"_s},
                                                                     {u"running"_s, 1}},
                                                         QJsonObject{{u"id"_s, u"edge-2"_s},
                                                                     {u"state"_s, u"draining"_s},
                                                                     {u"cap"_s, 4}}}}}));
    vudi.on("PATCH", u"/api/admin/server-limits"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on("POST", u"/api/admin/sandboxes/"_s + chat + u"/stop"_s,
            FakeReply::json(200, QJsonObject{}));
    auto* page = openPage<AdminSandboxesWidget>(u"Sandboxes and nodes"_s);
    ASSERT_TRUE(page);
    ASSERT_TRUE(shown<QWidget>(page, u"admin-sandbox-"_s + chat));
    auto* limit = page->findChild<QSpinBox*>(u"admin-sandbox-limit"_s);
    auto* save = page->findChild<QPushButton*>(u"admin-sandbox-save"_s);
    // The sandbox row can appear before the limits and nodes have arrived, since reload reads them
    // later. The three effects are therefore waited for together.
    ASSERT_TRUE(waitUntil([&] {
        return limit->value() == 4 && !save->isEnabled() && page->sandboxes().showsNodes();
    }));
    saveScreenshot(*window->sheetHost(), u"admin-sandboxes"_s);
    // QSpinBox keeps its value within its bounds, so the number chosen here stays between 1 and
    // 50.
    EXPECT_EQ(limit->maximum(), 50);
    EXPECT_EQ(limit->minimum(), 1);
    limit->setValue(5);
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(waitUntil([&] { return writes().contains(u"PATCH /api/admin/server-limits"_s); }));
    // The limit is still being read back after the PATCH, so this waits for the save to end before
    // the stop begins on the same page.
    ASSERT_TRUE(idle(page->sandboxes().page()));

    page->findChild<QPushButton*>(u"admin-sandbox-stop-"_s + chat)->click();
    QMessageBox* box = nullptr;
    // The box may appear only after the click has returned, so each pass looks it up again. The
    // pointer found last is kept for the lines below.
    ASSERT_TRUE(waitUntil([&] {
        box = window->findChild<QMessageBox*>(u"admin-sandbox-confirm"_s);
        return box && box->isVisible();
    }));
    EXPECT_EQ(box->text(), u"Stop this sandbox?"_s);
    box->findChild<QPushButton*>(u"admin-sandbox-confirmed"_s)->click();
    ASSERT_TRUE(
        waitUntil([&] { return page->sandboxes().page().activity().done() == u"Stopped"_s; }));
    // No further wait is needed: "Stopped" is the result of the POST, so the request must already
    // be in the log.
    EXPECT_TRUE(writes().contains(u"POST /api/admin/sandboxes/"_s + chat + u"/stop"_s));
}

} // namespace AdminSandboxesTestLocal
