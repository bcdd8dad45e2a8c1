/*
 * Tests the chat tools, worker review and workspace sheets as a person meets them, starting from
 * the conversation's actions menu. The fixture registers the screens and the server's answers,
 * then shows a conversation for one agent chat with one running worker. The tests choose a menu
 * entry, find widgets by object name, and wait for the asynchronous reads before clicking on.
 * Between them they cover a goal from form to running state, how the sheets open and close over
 * one another, and the different sheet a Voda session gets.
 */
#include "app/chatfiles/ChatFilesScreens.h"
#include "app/chatfiles/TransfersViewWidget.h"
#include "app/chattools/ChatToolsScreens.h"
#include "app/chattools/ChatToolsView.h"
#include "app/chattools/ChatToolsViewWidget.h"
#include "app/chattools/ChatWorkspaceViewWidget.h"
#include "app/chattools/WorkerReview.h"
#include "app/chattools/WorkerReviewWidget.h"
#include "app/computers/ComputerScreens.h"
#include "app/conversation/ChatSheets.h"
#include "app/conversation/ConversationViewWidget.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WaitUntil.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace ChatToolsWidgetTestLocal {

// Declared here because this suite builds on the workspace fixture and doesn't include the chat
// tools one, which has constants of the same names.
const QString chatId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
const QString workerId = u"5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
const QString goalId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;

QJsonObject agentChat()
{
    return {{u"id"_s, chatId},
            {u"mode"_s, u"agent"_s},
            {u"title"_s, u"Release notes"_s},
            {u"historyRevision"_s, 12}};
}

class ChatToolsWidgetTest : public WorkspaceFixture
{
protected:
    // The chat and the answers must be in place before the conversation is built at the end,
    // because it is looked up by id in the workspace.
    ChatToolsWidgetTest()
    {
        registerChatToolsScreens(screens);
        // The workspace sheet links to the files screen, so the tools' own screens aren't enough.
        registerChatFilesScreens(screens);
        PartWrites::setChats(*workspace, {Record(agentChat())});
        vudi.on("GET", u"/api/chats/"_s + chatId + u"/agents"_s,
                FakeReply::json(200, QJsonObject{{u"agents"_s, QJsonArray{worker()}}}));
        vudi.on("GET", u"/api/chats/"_s + workerId + u"/agent-messages"_s,
                FakeReply::json(200, QJsonDocument::fromJson(R"({"messages": [
                    {"id": "m1", "senderName": "Scout", "status": "delivered",
                     "text": "Draft is in docs/release.md", "responseText": "Thanks"}]})")
                                         .object()));
        vudi.on("GET", u"/api/chats/"_s + workerId + u"/verification-checks"_s,
                FakeReply::json(200, QJsonDocument::fromJson(R"({"checks": [
                    {"id": "k1", "name": "Spelling", "output": "0 problems"}]})")
                                         .object()));
        // Starts without a goal, so the tools sheet opens with the form for starting one.
        answerChat({});
        conversation =
            std::make_unique<ConversationViewWidget>(*workspace, sheets, chatId, screens);
        conversation->resize(900, 700);
        conversation->show();
    }

    // Takes the widget down before the sheets, the screens and the workspace it was built with.
    ~ChatToolsWidgetTest() override { conversation.reset(); }

    // The tests depend on several of these values: the name becomes the review's title, the status
    // "running" gives its button the text "Stop worker", and the chatId completes the name of the
    // worker's button.
    static QJsonObject worker()
    {
        return {{u"chatId"_s, workerId},
                {u"rootChatId"_s, chatId},
                {u"parentChatId"_s, chatId},
                {u"name"_s, u"Scout"_s},
                {u"status"_s, u"running"_s},
                {u"task"_s, u"Draft the release notes from the merged changes."_s},
                {u"turns"_s, 12},
                {u"tokensUsed"_s, 3400},
                {u"verification"_s, true},
                {u"verificationCriteria"_s, QJsonArray{u"Every change is listed"_s}}};
    }

    void answerChat(const QJsonObject& goal)
    {
        QJsonObject answer{
            {u"chat"_s, agentChat()},
            {u"regenerate"_s, QJsonObject{{u"available"_s, true}, {u"entryId"_s, u"e7"_s}}}};
        // An empty goal leaves the key out entirely instead of sending an empty object. Calling
        // this again replaces the earlier answer, which is how a test changes what the next read
        // finds.
        if (!goal.isEmpty())
            answer.insert(u"goal"_s, goal);
        vudi.on("GET", u"/api/chats/"_s + chatId, FakeReply::json(200, answer));
    }

    // Chooses an entry of the conversation's actions menu, as a person does.
    void choose(const QString& text)
    {
        QMenu* menu = conversation->actionsMenu();
        // The menu isn't opened on screen, so its signal is sent by hand before the entries are
        // read.
        Q_EMIT menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                QCoreApplication::processEvents();
                return;
            }
        }
        // FAIL() leaves only this helper, not the test that called it. Callers therefore still
        // assert that the sheet they wanted exists.
        FAIL() << "no menu entry " << text.toStdString();
    }

    // Finds the first child with this name and type at any depth, or null. When an old and a new
    // copy of a screen may exist together, the first match can be the wrong one.
    template <class Widget = QPushButton> Widget* find(const QString& name) const
    {
        return conversation->findChild<Widget*>(name);
    }

    // Clicks the one confirmation button of the open dialog.
    bool confirm(const QString& name)
    {
        // Looks the button up afresh on each try, because the dialog may not exist yet when the
        // wait begins. A button that doesn't appear in time gives false, which the caller asserts
        // on.
        if (!waitUntil([&] { return find(name) && find(name)->isVisible(); }))
            return false;
        find(name)->click();
        QCoreApplication::processEvents();
        return true;
    }

    ScreenRegistry screens;
    ChatSheets sheets{*workspace};
    std::unique_ptr<ConversationViewWidget> conversation;
};

TEST_F(ChatToolsWidgetTest, APersonGivesTheChatAGoalAndReviewsAWorker)
{
    choose(u"Chat tools and workers"_s);
    auto* tools = find<ChatToolsViewWidget>(u"chat-tools"_s);
    ASSERT_TRUE(tools);
    // The sheet is a window of its own, although its widgets are still found through the
    // conversation.
    auto* host = qobject_cast<SheetHost*>(tools->window());
    ASSERT_TRUE(host);
    host->resize(560, 720);
    // Workers are read after the chat itself, so once this button exists the goal and regenerate
    // sections can be checked without another wait.
    ASSERT_TRUE(waitUntil([&] { return find(u"worker-"_s + workerId) != nullptr; }));
    EXPECT_TRUE(find(u"chat-tools-regenerate"_s)->isVisible());
    EXPECT_TRUE(find<QWidget>(u"chat-tools-goal"_s)->isVisible());

    find<QPlainTextEdit>(u"chat-tools-objective"_s)->setPlainText(u"Publish 4.2"_s);
    auto* tokens = find<QLineEdit>(u"chat-tools-tokens"_s);
    // Selecting first makes the insert replace the default limit instead of adding to it.
    tokens->selectAll();
    tokens->insert(u"+80000"_s);
    saveScreenshot(*host, u"chat-tools-start-goal"_s);
    find(u"chat-tools-start"_s)->click();
    QCoreApplication::processEvents();
    auto* box = find<QMessageBox>(u"chat-tools-confirm"_s);
    ASSERT_TRUE(box);
    // Shows the limit as typed, plus sign included, next to the untouched default of 20 turns. The
    // request checked further down carries the plain number 80000.
    EXPECT_EQ(box->text(), u"Start this goal with a limit of +80000 tokens and 20 turns?"_s);

    // Held back so that the state during the command can be examined at leisure. It stays out
    // until releaseAll().
    vudi.on("POST", u"/api/chats/"_s + chatId + u"/goal"_s,
            FakeReply::json(200, QJsonObject{}).held());
    // Set before confirming, because the view reads the chat again as soon as the command is
    // accepted and should find the goal then.
    answerChat({{u"id"_s, goalId},
                {u"chatId"_s, chatId},
                {u"objective"_s, u"Publish 4.2"_s},
                {u"status"_s, u"active"_s},
                {u"tokensUsed"_s, 1200},
                {u"turns"_s, 2},
                {u"progress"_s, u"Changelog drafted; waiting for the worker."_s}});
    ASSERT_TRUE(confirm(u"chat-tools-confirmed"_s));
    // While the command is out, the sheet stays up and its list takes no second command.
    ASSERT_TRUE(waitUntil([this] { return vudi.heldCount() == 1; }));
    EXPECT_TRUE(host->held());
    // Closing is refused while the command is out, so the sheet must still be visible afterwards.
    host->reject();
    EXPECT_TRUE(host->isVisible());
    EXPECT_FALSE(find(u"chat-tools-start"_s)->isEnabled());
    EXPECT_FALSE(find(u"chat-tools-done"_s)->isEnabled());
    vudi.releaseAll();
    // Waits for both signs: the button shows that the new goal was read, and the view no longer
    // being busy shows that the following reads are done too.
    ASSERT_TRUE(waitUntil(
        [&] { return find(u"chat-tools-pause-resume"_s)->isVisible() && !tools->view().busy(); }));
    EXPECT_EQ(find(u"chat-tools-pause-resume"_s)->text(), u"Pause"_s);
    EXPECT_EQ(find<QLabel>(u"chat-tools-goal-usage"_s)->text(), u"1200 tokens \u00B7 2 turns"_s);
    const FakeRequest sent = vudi.requestsTo(u"/api/chats/"_s + chatId + u"/goal"_s).first();
    EXPECT_EQ(sent.json().value(u"tokenBudget"_s).toInteger(), 80000);
    // The accepted command clears the objective in the field itself, not just in the view.
    EXPECT_TRUE(find<QPlainTextEdit>(u"chat-tools-objective"_s)->toPlainText().isEmpty());
    saveScreenshot(*host, u"chat-tools-goal-active"_s);

    find(u"worker-"_s + workerId)->click();
    auto* review = find<WorkerReviewWidget>(u"worker-review"_s);
    ASSERT_TRUE(review);
    // An idle view alone could also mean that nothing has been loaded yet, so the wait asks for a
    // current worker as well.
    ASSERT_TRUE(waitUntil([&] { return review->review().current() && !review->review().busy(); }));
    EXPECT_EQ(find<QLabel>(u"navigation-title"_s)->text(), u"Scout"_s);
    EXPECT_EQ(find(u"worker-control"_s)->text(), u"Stop worker"_s);
    // The name ends in the id from the checks answer, which proves that the verification checks
    // were read and laid out.
    EXPECT_TRUE(find<QWidget>(u"worker-check-k1"_s));
    saveScreenshot(*host, u"worker-review"_s);
}

TEST_F(ChatToolsWidgetTest, TheWorkspaceSheetLeadsToFilesAndTools)
{
    // Empty answers for the reads the files screen makes. This test is about moving between
    // screens, not about what they list.
    vudi.on("GET", u"/api/chats/"_s + chatId + u"/file-transfers"_s,
            FakeReply::json(200, QJsonObject{{u"transfers"_s, QJsonArray()}}));
    vudi.on("GET", u"/api/file-transfer-targets"_s,
            FakeReply::json(200, QJsonObject{{u"targets"_s, QJsonArray()}}));
    vudi.on("GET", u"/api/chats/"_s + chatId + u"/handoff-files"_s,
            FakeReply::json(200, QJsonObject{{u"entries"_s, QJsonArray()}}));
    choose(u"Workspace, goals and tools"_s);
    auto* sheet = find<ChatWorkspaceViewWidget>(u"chat-workspace"_s);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(find<QLabel>(u"navigation-title"_s)->text(), u"Workspace and tools"_s);
    // This button belongs to a Voda session's sheet; an ordinary chat gets the files button
    // instead.
    EXPECT_FALSE(find(u"chat-session-files"_s));
    EXPECT_TRUE(find<QLabel>(u"chat-workspace-footer"_s)->isVisible());
    saveScreenshot(*sheet->window(), u"chat-workspace"_s);

    find(u"chat-workspace-files"_s)->click();
    auto* files = find<TransfersViewWidget>(u"transfers"_s);
    ASSERT_TRUE(files);
    ASSERT_TRUE(waitUntil([&] {
        return !vudi.requestsTo(u"/api/chats/"_s + chatId + u"/handoff-files"_s).isEmpty();
    }));
    find(u"transfers-done"_s)->click();
    QCoreApplication::processEvents();
    // The title is back to the workspace's, so the files screen was shown within the same sheet
    // and "Done" only stepped back.
    EXPECT_EQ(find<QLabel>(u"navigation-title"_s)->text(), u"Workspace and tools"_s);

    find(u"chat-workspace-tools"_s)->click();
    QCoreApplication::processEvents();
    // Closing the sheet may delete this widget. QPointer becomes null in that case, so the wait
    // below can accept either a deleted or a hidden one without touching freed memory.
    const QPointer<ChatToolsViewWidget> tools = find<ChatToolsViewWidget>(u"chat-tools"_s);
    ASSERT_TRUE(tools);
    // A response that is no longer empty shows that the first read has arrived, so the sheet isn't
    // closed in the middle of loading.
    ASSERT_TRUE(waitUntil([&] { return !tools->view().response().isEmpty(); }));
    find(u"chat-tools-done"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !tools || !tools->window()->isVisible(); }));
    // The tools open in a window of their own above the workspace sheet, so closing them must
    // leave that sheet showing.
    EXPECT_TRUE(sheet->window()->isVisible());
    find(u"chat-workspace-tools"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitUntil([&] {
        // A lookup by name could return the closed copy if it still exists. Going through all of
        // them and passing over the old one proves that a second, visible sheet was opened.
        for (const auto* again : conversation->findChildren<ChatToolsViewWidget*>())
            if (again != tools && again->window()->isVisible())
                return true;
        return false;
    }));
}

TEST_F(ChatToolsWidgetTest, AVodaSessionsSheetHandsOverToItsFileReview)
{
    // Registered in this test alone, since the others don't go on to a file review.
    registerComputerScreens(screens);
    QJsonObject voda = agentChat();
    // The execution kind "device" is what makes the chat a Voda session. It changes the menu
    // entry's text, the sheet's title and which file button is offered.
    voda.insert(u"execution"_s, QJsonObject{{u"kind"_s, u"device"_s}, {u"deviceId"_s, u"d1"_s}});
    PartWrites::setChats(*workspace, {Record(voda)});
    // Lets the conversation take in the replaced chat before its menu is read; the entry chosen
    // next exists only for the new kind.
    QCoreApplication::processEvents();
    choose(u"Full Voda session"_s);
    auto* sheet = find<ChatWorkspaceViewWidget>(u"chat-workspace"_s);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(find<QLabel>(u"navigation-title"_s)->text(), u"Voda session"_s);
    EXPECT_FALSE(find(u"chat-workspace-files"_s));
    find(u"chat-session-files"_s)->click();
    QCoreApplication::processEvents();
    // Searched under the sheet rather than the conversation, to prove that the review opens inside
    // this sheet and not in another window.
    EXPECT_TRUE(sheet->findChild<QWidget*>(u"review"_s));
    EXPECT_EQ(find<QLabel>(u"navigation-title"_s)->text(), u"Files and changes"_s);
}

} // namespace ChatToolsWidgetTestLocal
