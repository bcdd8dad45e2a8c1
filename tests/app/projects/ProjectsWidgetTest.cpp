/*
 * Walks the project screens of a shown client window while a fake server answers its requests. The
 * fixture keeps the projects, invitations and rooms in arrays that the route handlers read at
 * request time, so a test or a handler changes what the server says by changing an array, and the
 * screens pick it up on their next read. Pages are found by object name inside the window's sheet,
 * clicked through, and then checked for what they show and for what the server recorded. The first
 * fixture starts with an invitation and no projects; the second starts with a project the user
 * owns.
 */
#include "app/groups/GroupConversationWidget.h"
#include "app/groups/GroupScreens.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/library/LibraryScreens.h"
#include "app/memories/MemoriesViewWidget.h"
#include "app/memories/MemoryScreens.h"
#include "app/projects/GroupsViewWidget.h"
#include "app/projects/ProjectEditorWidget.h"
#include "app/projects/ProjectScreens.h"
#include "app/projects/ProjectsViewWidget.h"
#include "app/web/PageSheetWidget.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/UsableChild.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ProjectsWidgetTestLocal {

const QString projectId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
const QString roomId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;
// The id the fake server gives to a room created during a test, kept apart from `roomId` so that
// the two rows can never share an object name.
const QString newRoomId = u"1d2c3b4a-5f6e-4a7b-9c8d-0e1f2a3b4c5d"_s;
// Both the list (GET) and the creation (POST) of group chats use this path, so its recorded
// requests mix the two methods.
const QString roomsPath = u"/api/projects/"_s + projectId + u"/rooms"_s;
// The signed-in account, the second entry of `members` and the path that leaving a project deletes
// all carry this id; they must agree for the user's own row to be found.
const QString selfId = u"3e2d1c0b-9a8f-4e7d-8c6b-5a4f3e2d1c0b"_s;

// "Manage projects" reached the way a person reaches it: the sidebar's projects section.
class ProjectsWidgetTest : public WorkspaceFixture
{
protected:
    // The order matters: the window is built from the workspace and the registry, and showing it
    // can start requests, so the account, the routes and the screens are all in place first.
    ProjectsWidgetTest()
    {
        workspace = makeWorkspace(Record(QJsonObject{{u"id"_s, selfId}}));
        serveLists();
        registerWindowScreens(screens);
        registerGroupScreens(screens);
        registerProjectScreens(screens);
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(900, 700);
        window->show();
    }

    // Destroys the window before the members are torn down. Left to the default order, the arrays
    // declared after `window` would go first, while the route handlers still read them through
    // `this`.
    ~ProjectsWidgetTest() override { window.reset(); }

    // Registers a reply for each path the window and project pages are expected to read. Handlers
    // that take a request build their reply when called; the plain `FakeReply::json` ones are
    // fixed here, once.
    void serveLists()
    {
        vudi.on("GET", u"/api/chats"_s,
                FakeReply::json(200, QJsonObject{{u"chats"_s, QJsonArray()}}));
        vudi.on("GET", u"/api/models"_s,
                FakeReply::json(200, QJsonObject{{u"models"_s, QJsonArray()}}));
        vudi.on("GET", u"/api/voda/status"_s,
                FakeReply::json(200, QJsonObject{{u"enabled"_s, false}}));
        vudi.on("GET", u"/api/projects"_s, [this](const FakeRequest&) {
            return FakeReply::json(200, QJsonObject{{u"projects"_s, projects}});
        });
        vudi.on("GET", u"/api/project-invitations"_s, [this](const FakeRequest&) {
            return FakeReply::json(200, QJsonObject{{u"invitations"_s, invitations}});
        });
        // Accepting moves the project from one list to the other on the server: the invitation
        // goes and Garden appears with the role "member". The page only learns of it by reading
        // the lists again.
        vudi.on("POST", u"/api/project-invitations/"_s + projectId + u"/accept"_s,
                [this](const FakeRequest&) {
                    invitations = {};
                    projects = {QJsonObject{
                        {u"id"_s, projectId}, {u"name"_s, u"Garden"_s}, {u"role"_s, u"member"_s}}};
                    return FakeReply::json(200, QJsonObject{{u"ok"_s, true}});
                });
        // The reply is built from `members` at this point, so changing the array later does not
        // change the answer, unlike the projects and rooms above and below.
        vudi.on("GET", u"/api/projects/"_s + projectId + u"/members"_s,
                FakeReply::json(200, QJsonObject{{u"members"_s, members}}));
        vudi.on("GET", u"/api/projects/"_s + projectId + u"/skills"_s,
                FakeReply::json(200, QJsonObject{{u"skills"_s, QJsonArray()}}));
        vudi.on("GET", u"/api/rooms/status"_s,
                FakeReply::json(200, QJsonObject{{u"enabled"_s, true}}));
        vudi.on("GET", roomsPath, [this](const FakeRequest&) {
            return FakeReply::json(200, QJsonObject{{u"rooms"_s, rooms}});
        });
        // Acts as the server's create: it takes the title from the request body, adds the fixed
        // new id and appends the room, so a later GET lists it after "General".
        vudi.on("POST", roomsPath, [this](const FakeRequest& request) {
            const QJsonObject room{{u"id"_s, newRoomId},
                                   {u"title"_s, request.json().value(u"title"_s)}};
            rooms.append(room);
            return FakeReply::json(200, QJsonObject{{u"room"_s, room}});
        });
    }

    // Declared before the window that is built from it, so it is also destroyed after the window.
    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
    // Empty at first, which is what makes the list page say that there are no projects yet.
    QJsonArray projects;
    QJsonArray invitations{QJsonObject{{u"projectId"_s, projectId},
                                       {u"projectName"_s, u"Garden"_s},
                                       {u"invitedBy"_s, u"Ana Pop <ana@example.org>"_s}}};
    // The user's own entry has no name on purpose of the checks below: a question about that
    // member then has to use the email address. Its role is "member", while Ana Pop is the owner.
    QJsonArray members{QJsonObject{{u"id"_s, u"7f6e5d4c-3b2a-4190-8f7e-6d5c4b3a2918"_s},
                                   {u"name"_s, u"Ana Pop"_s},
                                   {u"email"_s, u"ana@example.org"_s},
                                   {u"role"_s, u"owner"_s},
                                   {u"status"_s, u"active"_s}},
                       QJsonObject{{u"id"_s, selfId},
                                   {u"email"_s, u"me@example.org"_s},
                                   {u"role"_s, u"member"_s},
                                   {u"status"_s, u"active"_s}}};
    // The unread count of 3 is what gives the room's row a badge; a test that sets it to 0 expects
    // the badge to go.
    QJsonArray rooms{QJsonObject{{u"id"_s, roomId},
                                 {u"title"_s, u"General"_s},
                                 {u"unread"_s, 3},
                                 {u"topic"_s, u"Everything about the garden"_s}}};
};

// Follows one path from the sidebar to a new conversation: accept the invitation, open the project
// as a plain member, go to its group chats and create one there. Each step needs the page the step
// before it opened.
TEST_F(ProjectsWidgetTest, AcceptsAnInvitationOpensTheProjectsGroupChatsAndCreatesOne)
{
    auto* section = usableChild<QToolButton>(window.get(), u"projects-section"_s);
    ASSERT_TRUE(section);
    // The section button toggles, so clicking it when it is already open would close it and take
    // the manage button out of reach.
    if (!section->isChecked())
        section->click();
    auto* manage = usableChild<QPushButton>(window.get(), u"open-projects"_s);
    ASSERT_TRUE(manage);
    manage->click();

    ASSERT_TRUE(waitUntil([&] { return window->sheetHost() != nullptr; }));
    SheetHost* sheet = window->sheetHost();
    auto* page = sheet->findChild<ProjectsViewWidget*>(u"projects"_s);
    ASSERT_TRUE(page);
    auto* accept = usableChild<QPushButton>(page, u"invitation-accept"_s);
    ASSERT_TRUE(accept);
    ASSERT_TRUE(usableChild<QWidget>(page, u"invitations"_s));
    // The empty-list line is looked for by its text among the visible labels, since a hidden label
    // with the same words must not count.
    const QList<QLabel*> labels = page->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->isVisible() && label->text() == u"No projects yet."_s;
    }));
    saveScreenshot(*sheet, u"projects-invitation"_s);

    accept->click();
    auto* row = usableChild<QPushButton>(page, u"manage-project-"_s + projectId);
    ASSERT_TRUE(row);
    // The block is expected to stay in the page and be hidden once the list is empty, so the check
    // is on visibility and not on whether the widget exists.
    ASSERT_TRUE(
        waitUntil([&] { return !page->findChild<QWidget*>(u"invitations"_s)->isVisible(); }));
    saveScreenshot(*sheet, u"projects-list"_s);

    row->click();
    auto* editor = usableChild<ProjectEditorWidget>(sheet, u"project-editor"_s);
    ASSERT_TRUE(editor);
    // This button belongs to the user's own member row, so finding it also shows that the member
    // list has arrived before the fields are checked.
    ASSERT_TRUE(usableChild<QToolButton>(editor, u"member-actions-"_s + selfId));
    // With the role "member" the project can be read but not edited: there is no visible save
    // button and the name is filled in but disabled.
    EXPECT_FALSE(editor->findChild<QPushButton*>(u"project-save"_s)->isVisible());
    EXPECT_FALSE(editor->findChild<QLineEdit*>(u"project-name"_s)->isEnabled());
    EXPECT_EQ(editor->findChild<QLineEdit*>(u"project-name"_s)->text(), u"Garden"_s);
    saveScreenshot(*sheet, u"project-editor"_s);

    usableChild<QPushButton>(editor, u"project-groups"_s)->click();
    auto* groups = usableChild<GroupsViewWidget>(sheet, u"group-chats"_s);
    ASSERT_TRUE(groups);
    ASSERT_TRUE(usableChild<QPushButton>(groups, u"group-"_s + roomId));
    auto* title = usableChild<QLineEdit>(groups, u"new-group-title"_s);
    auto* create = groups->findChild<QPushButton*>(u"new-group-create"_s);
    // Creation is blocked while the title is empty. Typing "Trips" has to enable the button, or
    // the click further down would do nothing.
    EXPECT_FALSE(create->isEnabled());
    title->setFocus();
    title->insert(u"Trips"_s);
    ASSERT_TRUE(create->isEnabled());
    saveScreenshot(*sheet, u"project-groups"_s);

    create->click();
    QMessageBox* question = nullptr;
    // The click above has to return before this wait can run, so the question must be opened
    // without blocking. It is searched for again on each round because it may not exist yet on the
    // first.
    ASSERT_TRUE(waitUntil([&] {
        question = sheet->findChild<QMessageBox*>(u"new-group-confirm"_s);
        return question && question->isVisible();
    }));
    EXPECT_EQ(asRead(question->text()), u"Create “Trips” for members of Garden?"_s);
    question->findChild<QPushButton*>(u"new-group-go"_s)->click();

    GroupConversationWidget* conversation = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        conversation = sheet->findChild<GroupConversationWidget*>(u"group-conversation"_s);
        return conversation && conversation->isVisible();
    }));
    // Index 0 is the GET that filled the group list and index 1 the POST that created the room. An
    // extra read of the list before the creation would shift these and fail the check.
    EXPECT_EQ(vudi.requestsTo(roomsPath).at(1).json().value(u"title"_s), u"Trips"_s);
}

// Opens the list through the general page sheet instead of the sidebar. That sheet brings its own
// Done button, so the list must leave out the one it is otherwise able to show.
TEST_F(ProjectsWidgetTest, TheServersProjectsPageOpensTheListNativelyUnderTheSheetsDone)
{
    // The callback ignores the result it is given, as this test only looks at what the sheet
    // contains.
    SheetHost* host = PageSheetWidget::present(
        *workspace, screens, ServerPage(ServerPage::Kind::Projects), [](std::optional<Record>) {},
        window.get());
    auto* page = usableChild<ProjectsViewWidget>(host, u"projects"_s);
    ASSERT_TRUE(page);
    EXPECT_TRUE(usableChild<QPushButton>(page, u"invitation-accept"_s));
    EXPECT_FALSE(host->findChild<QPushButton*>(u"projects-done"_s));
    EXPECT_TRUE(host->findChild<QPushButton*>(u"page-sheet-done"_s));
}

// Opens the project's settings directly as a member, leaves through the row menu and the question,
// and expects one DELETE, a closed editor and an empty project list in the workspace.
TEST_F(ProjectsWidgetTest, LeavingFromTheSidebarsProjectSettingsClosesTheSheet)
{
    projects = {
        QJsonObject{{u"id"_s, projectId}, {u"name"_s, u"Garden"_s}, {u"role"_s, u"member"_s}}};
    // Emptying the array here means that a read of the list after the DELETE no longer returns
    // Garden.
    vudi.on("DELETE", u"/api/projects/"_s + projectId + u"/members/"_s + selfId,
            [this](const FakeRequest&) {
                projects = {};
                return FakeReply::json(200, QJsonObject{{u"ok"_s, true}});
            });
    window->view().setSheet(Sheet::manageProject(Record(projects.at(0).toObject())));
    SheetHost* sheet = window->sheetHost();
    // Closing the sheet may delete the editor. The guarded pointer then becomes null, where a
    // plain one would dangle in the wait further down.
    QPointer<ProjectEditorWidget> editor =
        usableChild<ProjectEditorWidget>(sheet, u"project-editor"_s);
    ASSERT_TRUE(editor);
    auto* actions = usableChild<QToolButton>(editor, u"member-actions-"_s + selfId);
    ASSERT_TRUE(actions);
    const QList<QAction*> items = actions->menu()->actions();
    // Stops the test before `at(0)` if the menu is empty, and also proves that a member is offered
    // nothing but leaving on their own row.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0)->text(), u"Leave project"_s);
    items.at(0)->trigger();
    QMessageBox* question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        question = sheet->findChild<QMessageBox*>(u"project-confirm"_s);
        return question && question->isVisible();
    }));
    // The wording is that of removing a member, with the email standing in for the missing name.
    EXPECT_EQ(question->text(), u"Remove me@example.org from Garden?"_s);
    question->findChild<QPushButton*>(u"project-confirm-go"_s)->click();
    // Accepts both ways of closing: the editor was deleted, or it still exists and is hidden.
    ASSERT_TRUE(waitUntil([&] { return !editor || !editor->isVisible(); }));
    EXPECT_EQ(vudi.requestsTo(u"/api/projects/"_s + projectId + u"/members/"_s + selfId).size(), 1);
    EXPECT_TRUE(workspace->chatList().projects().isEmpty());
}

// The sidebar's project menu opens an owned project's page in a sheet.
class ProjectPageWidgetTest : public ProjectsWidgetTest
{
protected:
    // Runs after the base constructor, so the window is already built and shown. The new project
    // still reaches later reads because the projects route looks at the array on each request. The
    // "owner" role and the matching `ownerId` make the user the one who may edit.
    ProjectPageWidgetTest()
    {
        registerLibraryScreens(screens);
        projects = {QJsonObject{{u"id"_s, projectId},
                                {u"name"_s, u"Garden"_s},
                                {u"role"_s, u"owner"_s},
                                {u"ownerId"_s, selfId},
                                {u"instructions"_s, u"Water daily"_s}}};
        vudi.on("GET", u"/api/library"_s,
                FakeReply::json(200, QJsonObject{{u"entries"_s, QJsonArray()}}));
    }

    // Sets the sheet from the first project's record without going through the menu. The result
    // can be null, so callers assert it before use.
    ProjectEditorWidget* openEditor()
    {
        window->view().setSheet(Sheet::manageProject(Record(projects.at(0).toObject())));
        return usableChild<ProjectEditorWidget>(window->sheetHost(), u"project-editor"_s);
    }
};

// Separates two ways a page can become visible again: restoring a minimised window must keep
// unsaved text, while returning from another page in the same sheet must refill the field from the
// record.
TEST_F(ProjectPageWidgetTest, RestoringTheWindowKeepsTypedInstructionsAndComingBackRefills)
{
    ProjectEditorWidget* editor = openEditor();
    ASSERT_TRUE(editor);
    auto* instructions = editor->findChild<QPlainTextEdit*>(u"project-instructions"_s);
    ASSERT_EQ(instructions->toPlainText(), u"Water daily"_s);
    instructions->setPlainText(u"Water twice a day"_s);

    SheetHost* sheet = window->sheetHost();
    sheet->showMinimized();
    sheet->showNormal();
    // Lets the events of minimising and restoring be handled first; otherwise the check could pass
    // before a refill had a chance to happen.
    QCoreApplication::processEvents();
    EXPECT_EQ(instructions->toPlainText(), u"Water twice a day"_s);

    // Back from one of its links, the page shows the record again, as the page is shown anew.
    usableChild<QPushButton>(editor, u"project-groups"_s)->click();
    ASSERT_TRUE(usableChild<GroupsViewWidget>(sheet, u"group-chats"_s));
    usableChild<QPushButton>(sheet, u"navigation-back"_s)->click();
    // The same text field is used after going back, so the editor has to stay alive beneath the
    // group chats page.
    ASSERT_TRUE(waitUntil([&] { return instructions->isVisible(); }));
    // "Water twice a day" was never saved, so the record still holds "Water daily" and that is
    // what returns.
    EXPECT_EQ(instructions->toPlainText(), u"Water daily"_s);
}

TEST_F(ProjectPageWidgetTest, ProjectFilesOpenTheLibraryAtTheProjectsRoot)
{
    ProjectEditorWidget* editor = openEditor();
    ASSERT_TRUE(editor);
    usableChild<QPushButton>(editor, u"project-files"_s)->click();
    SheetHost* sheet = window->sheetHost();
    ASSERT_TRUE(waitUntil([&] { return !vudi.requestsTo(u"/api/library"_s).isEmpty(); }));
    // The project id in the query is what limits the library to this project.
    EXPECT_EQ(vudi.requestsTo(u"/api/library"_s).first().query.value(u"projectId"_s), projectId);
    EXPECT_EQ(usableChild<QLabel>(sheet, u"navigation-title"_s)->text(), u"Garden"_s);
    // The library must open as a page within the sheet, with the project's name as its title, and
    // not as a dialog on top of it.
    EXPECT_EQ(sheet->findChildren<QDialog*>().size(), 0);
}

TEST_F(ProjectPageWidgetTest, MemoriesOpenTheProjectsMemories)
{
    registerMemoryScreens(screens);
    const QString path = u"/api/projects/"_s + projectId + u"/memories"_s;
    vudi.on(
        "GET", path,
        FakeReply::json(200, QJsonObject{{u"memories"_s,
                                          QJsonArray{QJsonObject{
                                              {u"id"_s, u"6f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"_s},
                                              {u"content"_s, u"Tomatoes go in the south bed"_s},
                                              {u"updatedAt"_s, u"2026-05-01T10:00:00Z"_s}}}}}));
    ProjectEditorWidget* editor = openEditor();
    ASSERT_TRUE(editor);
    auto* open = usableChild<QPushButton>(editor, u"project-memories"_s);
    ASSERT_TRUE(open);
    open->click();
    SheetHost* sheet = window->sheetHost();
    auto* memories = usableChild<MemoriesViewWidget>(sheet, u"memories"_s);
    ASSERT_TRUE(memories);
    EXPECT_EQ(usableChild<QLabel>(sheet, u"navigation-title"_s)->text(), u"Memories"_s);
    // The view can appear before its reply has arrived, so the labels are collected afresh on each
    // round.
    ASSERT_TRUE(waitUntil([&] {
        const QList<QLabel*> labels = memories->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text() == u"Tomatoes go in the south bed"_s;
        });
    }));
    // The user's own memories live under a different path; a request there would mean the page was
    // opened without its project.
    EXPECT_TRUE(vudi.requestsTo(u"/api/memories"_s).isEmpty());
    saveScreenshot(*sheet, u"project-memories"_s);
}

// The local account says administrator and the server says not. Activating the sheet has to make
// the app ask the server, whose answer then hides the button.
TEST_F(ProjectPageWidgetTest, ContinuousWorkFollowsTheAdministratorRightTheServerStates)
{
    // Merging changes this one field and leaves the rest of the account, including its id, as it
    // was.
    workspace->setAccount(workspace->account().merging({{u"isAdmin"_s, true}}));
    vudi.on("GET", u"/api/auth/me"_s,
            FakeReply::json(200, QJsonObject{{u"user"_s, QJsonObject{{u"id"_s, selfId},
                                                                     {u"isAdmin"_s, false}}}}));
    ProjectEditorWidget* editor = openEditor();
    ASSERT_TRUE(editor);
    QApplication::setActiveWindow(window->sheetHost());
    ASSERT_TRUE(waitUntil([&] { return !vudi.requestsTo(u"/api/auth/me"_s).isEmpty(); }));
    // `isHidden` is true only if the button itself was hidden; `!isVisible()` would also hold if
    // just a parent were out of view.
    EXPECT_TRUE(waitUntil(
        [&] { return editor->findChild<QPushButton*>(u"project-continuous"_s)->isHidden(); }));
}

TEST_F(ProjectPageWidgetTest, BackFromARoomTheGroupChatsAreReadAgain)
{
    ProjectEditorWidget* editor = openEditor();
    ASSERT_TRUE(editor);
    SheetHost* sheet = window->sheetHost();
    usableChild<QPushButton>(editor, u"project-groups"_s)->click();
    auto* groups = usableChild<GroupsViewWidget>(sheet, u"group-chats"_s);
    ASSERT_TRUE(groups);
    ASSERT_TRUE(usableChild<QLabel>(groups, u"group-unread-badge"_s));
    usableChild<QPushButton>(groups, u"group-"_s + roomId)->click();
    ASSERT_TRUE(usableChild<GroupConversationWidget>(sheet, u"group-conversation"_s));

    // Reading the room cleared its unread count on the server.
    rooms = {QJsonObject{{u"id"_s, roomId}, {u"title"_s, u"General"_s}, {u"unread"_s, 0}}};
    usableChild<QPushButton>(sheet, u"navigation-back"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return groups->isVisible(); }));
    // `none_of` also holds for an empty list, so the badge may be either removed or hidden.
    EXPECT_TRUE(waitUntil([&] {
        const QList<QLabel*> badges = groups->findChildren<QLabel*>(u"group-unread-badge"_s);
        return std::none_of(badges.begin(), badges.end(),
                            [](const QLabel* badge) { return badge->isVisible(); });
    }));
}

} // namespace ProjectsWidgetTestLocal
