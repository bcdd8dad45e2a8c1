/*
 * Drives the task screens as a person would, by click or key, against the fake server. A test
 * scripts the replies, calls open() for a task, inbox or agent page, finds widgets by object name
 * once they are visible, and then checks both the texts and the requests sent. Replies arrive
 * through the event loop, so results are waited for instead of read straight after a click.
 * Sections and rows can be rebuilt when a page reloads, which is why widgets are often looked up
 * again.
 */
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/tasks/ConsentCard.h"
#include "app/tasks/InboxView.h"
#include "app/tasks/LinkRow.h"
#include "app/tasks/TaskPage.h"
#include "app/tasks/TaskPageWidget.h"
#include "app/tasks/TaskScreens.h"
#include "app/team/TeamScreens.h"
#include "app/web/PageSheetWidget.h"
#include "tests/app/tasks/TasksFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/Keys.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace TasksWidgetTestLocal {

class TasksWidgetTest : public TasksFixture
{
protected:
    // The registry has to be filled before open() hands it to a sheet.
    TasksWidgetTest() { registerTeamScreens(registry); }

    // The page sheet as the application opens it for a server page.
    PageSheetWidget* open(const ServerPage& page)
    {
        auto* content =
            new PageSheetWidget(*workspace, registry, page,
                                [this](std::optional<Record> chat) { finished.append(chat); });
        // A second call would destroy the earlier host, so a test works with one sheet at a time.
        host = std::make_unique<SheetHost>(content, QString(), &window);
        host->resize(620, 760);
        host->show();
        return content;
    }

    // Waits for a visible widget of this name in any window, since a page and its dialogs are
    // separate top-level widgets. The top-level widget itself is not matched, only what lies
    // inside it. findChild() gives one match per window, so names should be unique there. The
    // result is null when the wait runs out, so check it before use.
    template <class T> T* shown(const QString& name)
    {
        T* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (T* child = top->findChild<T*>(name); child && child->isVisible())
                    found = child;
            return found != nullptr;
        });
        return found;
    }

    // A message box is a top-level widget itself, so its own name is compared here, where shown()
    // would look only at its children. Null when the wait runs out.
    QMessageBox* question(const QString& name)
    {
        QMessageBox* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top);
                    box && box->objectName() == name && box->isVisible())
                    found = box;
            return found != nullptr;
        });
        return found;
    }

    QString taskPath() const { return u"/api/agent-tasks/"_s + taskId; }

    ScreenRegistry registry;
    QWidget window;
    // Declared last so that it is destroyed first, while the window and the registry it was built
    // with still exist.
    std::unique_ptr<SheetHost> host;
};

TEST_F(TasksWidgetTest, APersonMessagesAndStopsARunningTask)
{
    answerTask(taskFields({{u"state"_s, u"running"_s},
                           {u"title"_s, u"Tidy the docs"_s},
                           {u"acceptance"_s, QJsonArray{u"Every link works"_s}},
                           {u"refs"_s, list({object(R"({"title":"Style guide"})")})}}),
               list({object(R"({"id":"l1","purpose":"dispatch","kind":"session","state":"running",
                                "reportedResult":"Half the pages are done"})")}));
    answerEvents({event(1, u"created"_s, u"Delegated by Tavro"_s),
                  event(2, u"tool_call"_s, u"Read 14 files"_s)});
    // Each action of the test has its reply in place before the page opens.
    vudi.on("POST", taskPath() + u"/seen"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on("POST", taskPath() + u"/messages"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on("POST", taskPath() + u"/control"_s, FakeReply::json(200, QJsonObject{}));
    PageSheetWidget* sheet = open(ServerPage(ServerPage::Kind::Task, taskId));

    QLabel* title = shown<QLabel>(u"task-title"_s);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), u"Tidy the docs"_s);
    EXPECT_EQ(shown<QLabel>(u"task-state"_s)->text(), u"Working"_s);
    ASSERT_TRUE(shown<QGroupBox>(u"task-activity"_s));
    saveScreenshot(*sheet, u"task-page"_s);

    // Opened now so that the end of the reload can be checked against it.
    shown<QToolButton>(u"task-instructions"_s)->click();
    auto* field = shown<QPlainTextEdit>(u"task-message"_s);
    auto* send = shown<QPushButton>(u"task-send"_s);
    ASSERT_TRUE(field && send);
    // An empty message cannot be sent; the button follows the text of the field.
    EXPECT_FALSE(send->isEnabled());
    field->setPlainText(u"Keep the old links"_s);
    ASSERT_TRUE(send->isEnabled());
    send->click();
    // The click only starts the request. Its arrival and the clearing of the field are awaited
    // separately before the body is read.
    ASSERT_TRUE(waitUntil([&] { return !sent("POST", taskPath() + u"/messages"_s).isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return field->toPlainText().isEmpty(); }));
    EXPECT_EQ(sent("POST", taskPath() + u"/messages"_s).first().json().value(u"text"_s),
              u"Keep the old links"_s);
    // The reload after the message redraws the sections; the instructions stay open.
    TaskPage& page = sheet->findChild<TaskPageWidget*>()->page();
    // The page stops being busy when its reload ends, and settle() then lets queued redraws run.
    // Without both, the check below could still see the button from before the reload.
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    settle();
    // Looked up by name again, because the redraw may have replaced the button clicked above.
    EXPECT_TRUE(shown<QToolButton>(u"task-instructions"_s)->isChecked());

    auto* stop = shown<QPushButton>(u"task-stop"_s);
    // click() does nothing on a disabled button, and a disabled window disables its children.
    // Clicking too early would therefore leave the test waiting for a question that is never
    // asked.
    ASSERT_TRUE(waitUntil([&] { return stop->isEnabled() && stop->window()->isEnabled(); }));
    stop->click();
    QMessageBox* box = question(u"task-confirmation"_s);
    ASSERT_TRUE(box);
    // asRead() compares the words without the invisible direction marks around a quoted title.
    EXPECT_EQ(asRead(box->text()), u"Stop “Tidy the docs”?"_s);
    auto* confirm = box->findChild<QPushButton*>(u"task-confirm"_s);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), u"Stop task"_s);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return !sent("POST", taskPath() + u"/control"_s).isEmpty(); }));
    EXPECT_EQ(sent("POST", taskPath() + u"/control"_s).first().json().value(u"action"_s),
              u"stop"_s);
}

TEST_F(TasksWidgetTest, BeforeTheFirstLoadOnlyProgressShowsAndAfterAFailureOnlyTheProblem)
{
    // The held reply keeps the page in its loading state for as long as the first checks need.
    vudi.on("GET", taskPath(), FakeReply::error(404, u"No such task."_s, u"not_found"_s).held());
    open(ServerPage(ServerPage::Kind::Task, taskId));
    auto* progress = shown<QLabel>(u"task-progress"_s);
    ASSERT_TRUE(progress);
    // Fetched with findChild() because shown() would wait for them to become visible. The same
    // pointers are used after the failure, so these two widgets must outlive the load.
    auto* problem = host->findChild<QLabel*>(u"task-problem"_s);
    auto* guidance = host->findChild<QGroupBox*>(u"task-guidance"_s);
    EXPECT_FALSE(problem->isVisible());
    EXPECT_FALSE(guidance->isVisible());
    // The request must have reached the server first, otherwise there is no held reply to release.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return problem->isVisible(); }));
    EXPECT_EQ(problem->text(), u"No such task."_s);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(guidance->isVisible());
    // Checks existence, not visibility: with no task loaded, no title label may have been built at
    // all.
    EXPECT_FALSE(host->findChild<QLabel*>(u"task-title"_s));
}

TEST_F(TasksWidgetTest, ACompletedTaskShowsItsResultAndOffersToSaveASkill)
{
    // The second check has only a command, so the page also has to cope with a missing outcome,
    // exit value and duration.
    answerTask(
        taskFields({{u"state"_s, u"completed"_s},
                    {u"title"_s, u"Fix the flaky login test"_s},
                    {u"result"_s, object(R"({"label":"Fixed","text":"The test waited on a timer.",
                        "evidence":"3 runs green",
                        "checks":[{"command":"ctest -R login","passed":true,"exitVoda":0,
                                   "durationMs":840},{"command":"lint"}],
                        "files":["tests/login_test.cpp"]})")}}));
    answerEvents({});
    // The reply succeeds but carries no draft, which is what leads to the message about an
    // unconfirmed draft below.
    vudi.on("POST", taskPath() + u"/skill-draft"_s, FakeReply::json(200, QJsonObject{}));
    PageSheetWidget* sheet = open(ServerPage(ServerPage::Kind::Task, taskId));
    auto* result = shown<QGroupBox>(u"task-result"_s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title(), u"Fixed"_s);
    EXPECT_FALSE(host->findChild<QGroupBox*>(u"task-guidance"_s)->isVisible());
    saveScreenshot(*sheet, u"task-completed"_s);

    shown<QPushButton>(u"task-save-skill"_s)->click();
    // The label exists while hidden, so it is fetched directly and then watched until it appears.
    auto* problem = host->findChild<QLabel*>(u"task-problem"_s);
    ASSERT_TRUE(waitUntil([&] { return problem->isVisible(); }));
    EXPECT_EQ(problem->text(), u"The draft could not be confirmed."_s);
    // Exactly one request: an unconfirmed draft is reported to the person and not sent again
    // unasked.
    EXPECT_EQ(sent("POST", taskPath() + u"/skill-draft"_s).size(), 1);
}

TEST_F(TasksWidgetTest, APersonDeclinesAConsentRequestThroughItsDialog)
{
    // The task carries only a project id. The name on the card comes from the workspace's
    // projects, so the project must be there before the page opens.
    PartWrites::setProjects(*workspace,
                            {Record(QJsonObject{{u"id"_s, projectId}, {u"name"_s, u"R&D"_s}})});
    answerTask(taskFields({{u"state"_s, u"waiting"_s},
                           {u"reason"_s, u"consent"_s},
                           {u"projectId"_s, projectId},
                           {u"title"_s, u"Share the notes"_s}}));
    // The package comes from the event, not from the task. A task waiting for consent without such
    // an event is expected to show only a loading line, as TaskSectionsTest pins down.
    answerEvents({event(1, u"created"_s), consentEvent(2)});
    vudi.on("POST", taskPath() + u"/seen"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on("POST", taskPath() + u"/consent"_s, FakeReply::json(200, QJsonObject{}));
    PageSheetWidget* sheet = open(ServerPage(ServerPage::Kind::Task, taskId));

    auto* card = shown<QGroupBox>(u"consent-card"_s);
    ASSERT_TRUE(card);
    // A name's "&" is shown, not taken for a shortcut mark.
    EXPECT_EQ(card->title(), u"Send this task to R&&D?"_s);
    EXPECT_EQ(shown<QPushButton>(u"consent-always-project"_s)->text(), u"Always allow for R&&D…"_s);
    // The 64-character digest is shortened to its first twelve characters.
    EXPECT_EQ(shown<QLabel>(u"consent-digest"_s)->text(), u"Package ab12cd34ef56"_s);
    saveScreenshot(*sheet, u"task-consent"_s);

    shown<QPushButton>(u"consent-decline"_s)->click();
    QMessageBox* box = question(u"consent-confirmation"_s);
    ASSERT_TRUE(box);
    // Declining asks first: until the dialog is confirmed, nothing may have reached the server.
    EXPECT_TRUE(sent("POST", taskPath() + u"/consent"_s).isEmpty());
    EXPECT_EQ(asRead(box->text()), u"Decline “Share the notes”?"_s);
    box->findChild<QPushButton*>(u"consent-confirm"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !sent("POST", taskPath() + u"/consent"_s).isEmpty(); }));
    EXPECT_EQ(sent("POST", taskPath() + u"/consent"_s).first().json().value(u"decision"_s),
              u"decline"_s);
    // The decision reloads the page.
    ASSERT_TRUE(waitUntil([&] { return sent("GET", taskPath()).size() >= 2; }));
}

TEST_F(TasksWidgetTest, TheInboxOpensATasksPageAndResendsAFailedMessage)
{
    PartWrites::setChats(*workspace, {chatRecord(chatId, std::nullopt, u"Release chat"_s)});
    const QString commandPath = u"/api/chats/"_s + chatId + u"/commands/"_s + commandId;
    // The raw string of item q1 spells out the value of taskId. The two must stay equal, or the
    // row would open a path that answerTask() has not scripted.
    vudi.on(
        "GET", u"/api/attention"_s,
        FakeReply::json(
            200,
            QJsonObject{
                {u"items"_s,
                 list(
                     {object(
                          R"({"key":"q1","kind":"question","taskId":"1f0e2d3c-4b5a-4697-8877-665544332211",
                           "request":{"title":"Which branch should I use?"}})"),
                      QJsonObject{
                          {u"key"_s, u"c1"_s},
                          {u"kind"_s, u"command"_s},
                          {u"state"_s, u"failed"_s},
                          {u"chatId"_s, chatId},
                          {u"commandId"_s, commandId},
                          {u"createdAt"_s, u"2026-12-17T01:30:00Z"_s},
                          {u"context"_s,
                           object(R"({"firstLine":"Deploy it","why":"The computer was off."})")}},
                      object(R"({"key":"s1","kind":"library_save"})")})}}));
    vudi.on("GET", u"/api/agent-tasks"_s,
            FakeReply::json(
                200, QJsonObject{{u"tasks"_s, list({taskFields({{u"title"_s, u"Ship it"_s}})})}}));
    vudi.on("POST", commandPath, FakeReply::json(200, QJsonObject{}));
    // A question as blocker is what makes the state line read "Answer needed" further down.
    answerTask(
        taskFields({{u"state"_s, u"needs_input"_s},
                    {u"blocker"_s, object(R"({"kind":"question","message":"Which branch?"})")}}));
    answerEvents({});
    PageSheetWidget* sheet = open(ServerPage(ServerPage::Kind::Inbox));

    auto* row = shown<LinkRow>(u"inbox-q1"_s);
    ASSERT_TRUE(row);
    ASSERT_TRUE(shown<QPushButton>(u"inbox-retry-c1"_s));
    saveScreenshot(*sheet, u"inbox"_s);

    shown<QPushButton>(u"inbox-retry-c1"_s)->click();
    QMessageBox* box = question(u"inbox-retry-confirmation"_s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Send this message again?"_s);
    // The time is the item's createdAt, 01:30 UTC, shown in the pinned Tokyo zone.
    EXPECT_EQ(asRead(box->informativeText()),
              u"“Deploy it” · Dec 17, 2026 10:30 AM\n\nThe computer was off. It is sent again "
              "as a new message."_s);
    // The quoted title keeps its place whatever its direction.
    EXPECT_TRUE(box->informativeText().contains(u"“\u2068Deploy it\u2069”"_s));
    box->findChild<QPushButton*>(u"inbox-send-again"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !sent("POST", commandPath).isEmpty(); }));
    // The server still lists the failed item, so its button is expected to come back enabled and
    // with its usual text. It is looked up in each round because the row may be drawn anew in
    // between.
    ASSERT_TRUE(waitUntil([&] {
        auto* retry = shown<QPushButton>(u"inbox-retry-c1"_s);
        return retry && retry->isEnabled() && retry->text() == u"Retry after review…"_s;
    }));

    // The row found earlier may be gone after the resend, so it is looked up again before the
    // click.
    shown<LinkRow>(u"inbox-q1"_s)->click();
    QLabel* state = shown<QLabel>(u"task-state"_s);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->text(), u"Answer needed"_s);
    ASSERT_TRUE(shown<QGroupBox>(u"task-paused"_s));
    saveScreenshot(*sheet, u"inbox-task-page"_s);

    // Back from the task, the inbox reads its lists again.
    const qsizetype reads = sent("GET", u"/api/attention"_s).size();
    // The reads so far are counted just before the click, so the check needs one more read
    // whatever the opening and the resend have caused.
    shown<QPushButton>(u"navigation-back"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return sent("GET", u"/api/attention"_s).size() == reads + 1; }));
    ASSERT_TRUE(shown<LinkRow>(u"inbox-q1"_s));
}

TEST_F(TasksWidgetTest, BackFromAnItemsPageTheFocusIsOnTheItemAgain)
{
    // Inside this test the name hides the fixture's question(), which is not needed here.
    const auto question = [](const QString& key, const QString& task) {
        return QJsonObject{{u"key"_s, key},
                           {u"kind"_s, u"question"_s},
                           {u"taskId"_s, task},
                           {u"request"_s, QJsonObject{{u"title"_s, u"Which branch?"_s}}}};
    };
    // The second row needs only a different id, so commandId serves as its task. It is never
    // opened and has no scripted task reply.
    vudi.on(
        "GET", u"/api/attention"_s,
        FakeReply::json(200, QJsonObject{{u"items"_s, QJsonArray{question(u"q0"_s, taskId),
                                                                 question(u"q1"_s, commandId)}}}));
    vudi.on("GET", u"/api/agent-tasks"_s,
            FakeReply::json(200, QJsonObject{{u"tasks"_s, list({})}}));
    answerTask(taskFields({{u"state"_s, u"needs_input"_s}}));
    answerEvents({});
    open(ServerPage(ServerPage::Kind::Inbox));
    ASSERT_TRUE(shown<LinkRow>(u"inbox-q1"_s));
    // Keyboard focus works only in the active window, so the host is activated before any key is
    // pressed.
    ASSERT_TRUE(Keys::activate(*host));

    ASSERT_TRUE(Keys::moveTo("inbox-q0"));
    // A QPointer turns null when its widget is destroyed. It remembers the very row that was
    // opened, not just its name.
    const QPointer<QWidget> opened = Keys::focused();
    Keys::press(Qt::Key_Space);
    ASSERT_TRUE(shown<QLabel>(u"task-state"_s));
    ASSERT_TRUE(Keys::moveTo("navigation-back", true));
    const qsizetype reads = sent("GET", u"/api/attention"_s).size();
    Keys::press(Qt::Key_Space);
    // The list reads its items again and draws its rows anew.
    ASSERT_TRUE(waitUntil([&] { return sent("GET", u"/api/attention"_s).size() == reads + 1; }));
    // The focus is checked only after the old row is gone. Otherwise the name could match the old
    // row, which still had the focus, and the test would pass without the focus being restored.
    ASSERT_TRUE(waitUntil([&] { return !opened; }));
    EXPECT_EQ(Keys::focusedName(), "inbox-q0");
}

TEST_F(TasksWidgetTest, DismissedByKeyboardAnItemLeavesTheFocusOnTheItemInItsPlace)
{
    PartWrites::setChats(*workspace, {chatRecord(chatId, std::nullopt, u"Release chat"_s)});
    // Both items belong to one chat and differ only in key and command id; otherTaskId merely
    // serves as the second command's id.
    const auto failed = [](const QString& key, const QString& command) {
        return QJsonObject{{u"key"_s, key},           {u"kind"_s, u"command"_s},
                           {u"state"_s, u"failed"_s}, {u"chatId"_s, chatId},
                           {u"commandId"_s, command}, {u"createdAt"_s, u"2026-12-17T01:30:00Z"_s}};
    };
    const auto attention = [](const QJsonArray& items) {
        return FakeReply::json(200, QJsonObject{{u"items"_s, items}});
    };
    // This first answer lists both items, so the row to be dismissed has a neighbour to pass the
    // focus to.
    vudi.on("GET", u"/api/attention"_s,
            attention({failed(u"c0"_s, commandId), failed(u"c1"_s, otherTaskId)}));
    vudi.on("GET", u"/api/agent-tasks"_s,
            FakeReply::json(200, QJsonObject{{u"tasks"_s, list({})}}));
    // Only the command of c0 gets a reply, as c1 is never dismissed or sent again.
    const QString dismissed = u"/api/chats/"_s + chatId + u"/commands/"_s + commandId;
    vudi.on("POST", dismissed, FakeReply::json(200, QJsonObject{}));
    open(ServerPage(ServerPage::Kind::Inbox));
    ASSERT_TRUE(shown<QPushButton>(u"inbox-dismiss-c1"_s));
    ASSERT_TRUE(Keys::activate(*host));

    ASSERT_TRUE(Keys::moveTo("inbox-dismiss-c0"));
    // Replaces the first answer once both rows are drawn but before the key is pressed. Set
    // earlier, c0 might never appear; set later, the read after the dismissal could still bring it
    // back.
    vudi.on("GET", u"/api/attention"_s, attention({failed(u"c1"_s, otherTaskId)}));
    const QPointer<QWidget> pressed = Keys::focused();
    Keys::press(Qt::Key_Space);
    // Waits for the request and for the destruction of the pressed button, so the focus is judged
    // on the rows that remain.
    ASSERT_TRUE(waitUntil([&] { return !sent("POST", dismissed).isEmpty() && !pressed; }));
    // A disabled button cannot hold the focus, so the check waits until the neighbour's button can
    // take it.
    ASSERT_TRUE(waitUntil([&] { return shown<QPushButton>(u"inbox-retry-c1"_s)->isEnabled(); }));
    // With c0 gone, c1 takes its place. The focus lands on its retry button, although dismiss was
    // the button pressed.
    EXPECT_EQ(Keys::focusedName(), "inbox-retry-c1");
}

TEST_F(TasksWidgetTest, ACoworkersWorkListsItsTasksAndOpensOne)
{
    // The second task has no title, so its row depends on the objective. At 92 characters that is
    // over the limit of 80, and TaskWords::title() cuts it to 79 and an ellipsis. The fake reply
    // is the same whatever the query, so the filter is checked on the request instead.
    vudi.on(
        "GET", u"/api/agent-tasks"_s,
        FakeReply::json(
            200, QJsonObject{
                     {u"tasks"_s,
                      list({taskFields({{u"state"_s, u"waiting"_s},
                                        {u"reason"_s, u"capacity"_s},
                                        {u"title"_s, u"Draft the newsletter"_s}}),
                            taskFields({{u"id"_s, otherTaskId},
                                        {u"state"_s, u"completed"_s},
                                        {u"objective"_s,
                                         u"Collect this week's customer questions from the "
                                         "support inbox and group them by product area"_s}})})}}));
    answerTask(taskFields({{u"state"_s, u"waiting"_s},
                           {u"reason"_s, u"capacity"_s},
                           {u"title"_s, u"Draft the newsletter"_s}}));
    answerEvents({});
    PageSheetWidget* sheet = open(ServerPage(ServerPage::Kind::Agent, u"coworker-7"_s));
    // Row names end in the task id, which tells the two rows apart.
    auto* row = shown<LinkRow>(u"agent-task-"_s + taskId);
    ASSERT_TRUE(row);
    // The page narrows the list by sending the coworker's id as profileId.
    EXPECT_EQ(sent("GET", u"/api/agent-tasks"_s).first().query.value(u"profileId"_s),
              u"coworker-7"_s);
    saveScreenshot(*sheet, u"agent-tasks"_s);
    row->click();
    QLabel* state = shown<QLabel>(u"task-state"_s);
    ASSERT_TRUE(state);
    // A waiting task is labelled by its reason alone: capacity reads as waiting for a sandbox.
    EXPECT_EQ(state->text(), u"Waiting for a sandbox"_s);
}

} // namespace TasksWidgetTestLocal
