/*
 * Runs the project pages inside a real client window: the overview with its storage and
 * conversations, and the coordinator page. Each test scripts the fake server, opens a page through
 * the sheet or a server link, and then works it by finding widgets by object name and clicking
 * them. Since clicks start work that finishes later, the tests wait for a widget to appear or
 * vanish before they go on. The reply handlers share state with the test, so a change made by one
 * request shows up in the next list.
 */
#include "app/chattools/ChatToolsScreens.h"
#include "app/groups/GroupScreens.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/projects/CoordinatorViewWidget.h"
#include "app/projects/ProjectEditorWidget.h"
#include "app/projects/ProjectOverviewWidget.h"
#include "app/projects/ProjectScreens.h"
#include "app/web/PageSheetWidget.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/UsableChild.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WaitUntil.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace ProjectPagesWidgetTestLocal {

const QString projectId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
const QString selfId = u"3e2d1c0b-9a8f-4e7d-8c6b-5a4f3e2d1c0b"_s;
const QString base = u"/api/projects/"_s + projectId;

// A project's overview and coordinator, reached from its page in the sidebar's "Project
// settings" sheet.
class ProjectPagesWidgetTest : public WorkspaceFixture
{
protected:
    // The order matters: the replies and screens must be in place before the window is built,
    // because the window is given the registry and may start asking the server. The awaited
    // refresh then fills the chat list before any test opens a page.
    ProjectPagesWidgetTest()
    {
        workspace = makeWorkspace(Record(QJsonObject{{u"id"_s, selfId}}));
        serveLists();
        registerWindowScreens(screens);
        registerGroupScreens(screens);
        registerChatToolsScreens(screens);
        registerProjectScreens(screens);
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(900, 700);
        window->show();
        awaitTask(workspace->chatList().refresh());
    }

    // Destroys the window while the other members still exist. Left to member order, the sheet
    // pointer, project and chats, which are declared after it, would go first.
    ~ProjectPagesWidgetTest() override { window.reset(); }

    void serveLists()
    {
        // This handler reads the chats member at each request, so a chat appended during a test is
        // in the next answer. The replies below it are fixed when they are set.
        vudi.on("GET", u"/api/chats"_s, [this](const FakeRequest&) {
            return FakeReply::json(200, QJsonObject{{u"chats"_s, chats}});
        });
        vudi.on("GET", u"/api/models"_s,
                FakeReply::json(200, QJsonObject{{u"models"_s, QJsonArray()}}));
        vudi.on("GET", u"/api/voda/status"_s,
                FakeReply::json(200, QJsonObject{{u"enabled"_s, false}}));
        vudi.on("GET", u"/api/projects"_s,
                FakeReply::json(200, QJsonObject{{u"projects"_s, QJsonArray{project}}}));
        vudi.on("GET", base + u"/members"_s,
                FakeReply::json(200, QJsonObject{{u"members"_s, QJsonArray()}}));
        vudi.on("GET", base + u"/skills"_s,
                FakeReply::json(200, QJsonObject{{u"skills"_s, QJsonArray()}}));
    }

    // The project's page as the sidebar's "Project settings" opens it.
    ProjectEditorWidget* openProjectPage()
    {
        // Returns null when the window shows no sheet, which the callers assert on. The sheet is
        // also kept in the member, because later steps look for pages and dialogs under it.
        window->view().setSheet(Sheet::manageProject(Record(project)));
        sheet = window->sheetHost();
        return sheet ? usableChild<ProjectEditorWidget>(sheet, u"project-editor"_s) : nullptr;
    }

    ScreenRegistry screens;
    QTemporaryDir folder;
    std::unique_ptr<ClientViewWidget> window;
    // Becomes null if the sheet is deleted, so a test can wait for it to close without touching a
    // dead widget.
    QPointer<SheetHost> sheet;
    QJsonObject project{{u"id"_s, projectId},
                        {u"name"_s, u"Garden"_s},
                        {u"role"_s, u"owner"_s},
                        {u"ownerId"_s, selfId}};
    // The second chat has a last message but no title or model, so the overview must also list a
    // conversation with those fields missing.
    QJsonArray chats{QJsonObject{{u"id"_s, u"c1"_s},
                                 {u"projectId"_s, projectId},
                                 {u"title"_s, u"Seed order"_s},
                                 {u"model"_s, u"gpt-mini"_s}},
                     QJsonObject{{u"id"_s, u"c2"_s},
                                 {u"projectId"_s, projectId},
                                 {u"lastMessage"_s, u"Watered the beds"_s}}};
};

TEST_F(ProjectPagesWidgetTest, TheOverviewSavesUploadsAndDeletesStoredFilesThenOpensAConversation)
{
    // Stands for the server's storage. The POST and DELETE handlers change it and the GET handler
    // lists it, so a row can only appear or vanish after the page has reloaded.
    QJsonArray entries{
        QJsonObject{{u"type"_s, u"file"_s}, {u"name"_s, u"reports/q1.pdf"_s}, {u"size"_s, 48'213}},
        QJsonObject{{u"type"_s, u"file"_s}, {u"name"_s, u"notes.txt"_s}, {u"size"_s, 12}}};
    vudi.on("GET", base + u"/storage"_s, [&entries](const FakeRequest&) {
        return FakeReply::json(200, QJsonObject{{u"entries"_s, entries}});
    });
    // "hello world!" is 12 bytes, the size listed for notes.txt. A different length would be
    // refused as a changed file.
    vudi.on("GET", base + u"/storage/file"_s, FakeReply::json(200, QByteArray("hello world!")));
    // Confirms 12 bytes, the length of "tomato,basil" uploaded below. Any other number would leave
    // the upload unconfirmed and the list would not reload.
    vudi.on("POST", base + u"/storage"_s, [&entries](const FakeRequest&) {
        entries.append(QJsonObject{{u"type"_s, u"file"_s}, {u"name"_s, u"seeds.csv"_s}});
        return FakeReply::json(200,
                               QJsonObject{{u"files"_s, QJsonArray{QJsonObject{{u"size"_s, 12}}}}});
    });
    vudi.on("DELETE", base + u"/storage/file"_s, [&entries](const FakeRequest& request) {
        // Removes the first entry only if the short name was asked for. If the full path were
        // sent, the row would stay and the wait further down would fail.
        if (request.query.value(u"name"_s) == u"q1.pdf"_s)
            entries.removeAt(0);
        return FakeReply::json(200, QJsonObject{{u"ok"_s, true}});
    });
    // Leaves a search in the chat list, so the end of the test can show that opening a
    // conversation clears it.
    workspace->chatList().setQuery(u"seed"_s);

    ProjectEditorWidget* editor = openProjectPage();
    ASSERT_TRUE(editor);
    usableChild<QPushButton>(editor, u"project-overview"_s)->click();
    auto* overview = usableChild<ProjectOverviewWidget>(sheet, u"project-overview"_s);
    ASSERT_TRUE(overview);
    ASSERT_TRUE(usableChild<QWidget>(overview, u"storage-q1.pdf"_s));
    ASSERT_TRUE(usableChild<QPushButton>(overview, u"overview-chat-c2"_s));
    EXPECT_TRUE(usableChild<QPushButton>(overview, u"project-delete"_s));
    saveScreenshot(*sheet, u"project-overview"_s);

    // Each storage row has buttons with the same object names, so the search starts from the row
    // and not from the page.
    overview->findChild<QWidget*>(u"storage-q1.pdf"_s)
        ->findChild<QToolButton*>(u"storage-delete"_s)
        ->click();
    QMessageBox* question = nullptr;
    // The question opens after the click, so the test waits until it exists and is visible. The
    // dialog is searched for under the sheet, not under the overview.
    ASSERT_TRUE(waitUntil([&] {
        question = sheet->findChild<QMessageBox*>(u"storage-confirm"_s);
        return question && question->isVisible();
    }));
    EXPECT_EQ(question->text(), u"Delete q1.pdf from project storage?"_s);
    question->findChild<QPushButton*>(u"storage-confirm-delete"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !overview->findChild<QWidget*>(u"storage-q1.pdf"_s); }));
    EXPECT_TRUE(overview->findChild<QWidget*>(u"storage-notes.txt"_s));

    // A stored file comes down through the save panel; a chosen file goes up and is listed.
    overview->findChild<QWidget*>(u"storage-notes.txt"_s)
        ->findChild<QPushButton*>(u"storage-save"_s)
        ->click();
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        panel = sheet->findChild<QFileDialog*>(u"storage-save-panel"_s);
        return panel && panel->isVisible();
    }));
    const QString saved = folder.filePath(u"saved.txt"_s);
    // The panel proposes the stored name; the person types another over it.
    EXPECT_EQ(QFileInfo(panel->selectedFiles().value(0)).fileName(), u"notes.txt"_s);
    // Points the panel at the temporary folder, so the bare name typed next resolves to a path
    // inside it. The name field is a child of Qt's own file dialog, so this relies on that dialog
    // and not a native one.
    panel->setDirectory(folder.path());
    panel->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(u"saved.txt"_s);
    // QFileDialog declares accept as protected, so it is invoked by name through the meta-object.
    QMetaObject::invokeMethod(panel, "accept");
    // Nothing is awaited between accepting and reading, so the bytes must be on disk by the time
    // accept returns.
    QFile written(saved);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("hello world!"));

    QFile picked(folder.filePath(u"seeds.csv"_s));
    ASSERT_TRUE(picked.open(QIODevice::WriteOnly));
    picked.write("tomato,basil");
    // Flushes the content to disk before the chooser hands the path to the upload.
    picked.close();
    usableChild<QPushButton>(overview, u"storage-upload"_s)->click();
    QFileDialog* chooser = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        chooser = sheet->findChild<QFileDialog*>(u"storage-chooser"_s);
        return chooser && chooser->isVisible();
    }));
    chooser->selectFile(picked.fileName());
    QMetaObject::invokeMethod(chooser, "accept");
    ASSERT_TRUE(usableChild<QWidget>(overview, u"storage-seeds.csv"_s));

    usableChild<QPushButton>(overview, u"overview-chat-c1"_s)->click();
    // The sheet is closed when the window no longer reports one and the old host is either deleted
    // or hidden. Checking the pointer first avoids using a deleted host.
    ASSERT_TRUE(waitUntil([&] { return !window->sheetHost() && (!sheet || !sheet->isVisible()); }));
    EXPECT_EQ(workspace->openChat().selected(), u"c1"_s);
    EXPECT_TRUE(workspace->chatList().query().isEmpty());
}

TEST_F(ProjectPagesWidgetTest, TheCoordinatorIsSetUpThenOpened)
{
    const QJsonObject coordinator{{u"id"_s, u"lead"_s},
                                  {u"projectId"_s, projectId},
                                  {u"agentRole"_s, u"coordinator"_s},
                                  {u"title"_s, u"Garden coordinator"_s},
                                  {u"status"_s, u"needs_input"_s}};
    // The new coordinator is both returned and added to the chat list, so the page finds it
    // whether it uses the answer or a fresh list.
    vudi.on("POST", base + u"/coordinator"_s, [this, coordinator](const FakeRequest&) {
        chats.append(coordinator);
        return FakeReply::json(200, QJsonObject{{u"chat"_s, coordinator}});
    });

    ProjectEditorWidget* editor = openProjectPage();
    ASSERT_TRUE(editor);
    usableChild<QPushButton>(editor, u"project-coordinator"_s)->click();
    auto* page = usableChild<CoordinatorViewWidget>(sheet, u"coordinator"_s);
    ASSERT_TRUE(page);
    auto* harness = usableChild<QComboBox>(page, u"coordinator-harness"_s);
    ASSERT_TRUE(harness);
    EXPECT_EQ(harness->currentText(), u"Pi"_s);
    // Changing the index in code does not emit activated, which Qt keeps for a choice made by the
    // person. The test emits it itself so the page learns of the choice.
    harness->setCurrentIndex(1);
    Q_EMIT harness->activated(1);
    saveScreenshot(*sheet, u"coordinator-set-up"_s);
    // Restoring the window keeps the harness the person picked.
    sheet->showMinimized();
    sheet->showNormal();
    // Delivers the pending window events, so anything the page does on being restored has happened
    // before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(harness->currentText(), u"DSH"_s);

    usableChild<QPushButton>(page, u"coordinator-set-up"_s)->click();
    auto* open = usableChild<QPushButton>(page, u"coordinator-open"_s);
    ASSERT_TRUE(open);
    // The body carries the lower-case value "dsh", while the box shows "DSH".
    EXPECT_EQ(vudi.requestsTo(base + u"/coordinator"_s).at(0).json().value(u"harness"_s), u"dsh"_s);
    EXPECT_EQ(page->findChild<QLabel*>(u"coordinator-title"_s)->text(), u"Garden coordinator"_s);
    // The status word is made readable: "needs_input" becomes "Needs Input".
    EXPECT_EQ(page->findChild<QLabel*>(u"coordinator-status"_s)->text(), u"Needs Input"_s);
    saveScreenshot(*sheet, u"coordinator"_s);

    usableChild<QPushButton>(page, u"coordinator-tools"_s)->click();
    QWidget* tools = nullptr;
    // The tools open in a sheet of their own, so they are searched for from the main window, and
    // their top-level window is the host to dismiss.
    ASSERT_TRUE(waitUntil([&] {
        tools = window->findChild<QWidget*>(u"chat-tools"_s);
        return tools && tools->isVisible();
    }));
    QPointer<SheetHost> toolsSheet = qobject_cast<SheetHost*>(tools->window());
    ASSERT_TRUE(toolsSheet);
    toolsSheet->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !toolsSheet || !toolsSheet->isVisible(); }));

    // This button was found before the tools opened, so the coordinator page must have kept it
    // while the other sheet was shown and dismissed.
    open->click();
    ASSERT_TRUE(waitUntil([&] { return !window->sheetHost() && (!sheet || !sheet->isVisible()); }));
    EXPECT_EQ(workspace->openChat().selected(), u"lead"_s);
}

TEST_F(ProjectPagesWidgetTest, AServerLinkToTheCoordinatorPageOpensItsScreen)
{
    // Opens the page directly from a server link, without the project's settings sheet. The
    // callback for the result is required by the call but ignored here.
    SheetHost* host = PageSheetWidget::present(
        *workspace, screens, ServerPage(ServerPage::Kind::Coordinator, projectId),
        [](std::optional<Record>) {}, window.get());
    auto* page = usableChild<CoordinatorViewWidget>(host, u"coordinator"_s);
    ASSERT_TRUE(page);
    // The served chats hold no coordinator, so the page offers to set one up.
    EXPECT_TRUE(usableChild<QPushButton>(page, u"coordinator-set-up"_s));
    EXPECT_TRUE(host->findChild<QPushButton*>(u"page-sheet-done"_s));
    EXPECT_TRUE(host->findChild<QWidget*>(u"coordinator-open-on-web"_s));
    host->dismiss();
}

} // namespace ProjectPagesWidgetTestLocal
