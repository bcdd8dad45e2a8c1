/*
 * Registers the projects screens under the names and server pages that open them, and builds the
 * callbacks they work through. Registration only stores factories; when one runs, it makes a new
 * ProjectsRequest from the workspace and puts its page at the root of a NavigationStack. The
 * callbacks hold the workspace weakly and do nothing, or answer with something empty, once it is
 * gone. The registry is held by plain pointer and must outlive the factories and the requests. The
 * Tools row "projects" has to be registered before registerProjectScreens() runs, or it gets no
 * screen here.
 */
#include "app/projects/ProjectScreens.h"

#include "app/chatfiles/ProjectFilesPage.h"
#include "app/conversation/ConversationSheetRequest.h"
#include "app/groups/GroupScreens.h"
#include "app/kit/EngineScreens.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/memories/ProjectMemoriesPage.h"
#include "app/projects/CoordinatorViewWidget.h"
#include "app/projects/ProjectEditorWidget.h"
#include "app/projects/ProjectsViewWidget.h"
#include "app/web/PageRequest.h"
#include "app/web/PageSheetWidget.h"
#include "app/web/WebFallbackWidget.h"
#include "app/window/SheetRequest.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/AccountReader.h"
#include "app/workspace/Workspace.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace {

// A free coroutine with the pointer taken by value, so the pointer lives in the coroutine's frame
// and does not depend on the closure that started it. With no workspace it finishes at once.
QCoro::Task<void> refreshLists(QPointer<Workspace> workspace)
{
    if (!workspace)
        co_return;
    co_await workspace->chatList().refresh();
}

// The one place the pages' seams are taken from the workspace.
ProjectsRequest projectsRequest(Workspace& workspace, const ScreenRegistry& screens)
{
    // Each callback captures this weak pointer and tests it when called, since a page may still
    // hold the request after the workspace has gone.
    QPointer<Workspace> shown(&workspace);
    ProjectsRequest request;
    // The client is shared, not looked up at each call, so a request under way keeps it alive
    // without the workspace.
    request.api = workspace.sharedApi();
    request.account = [shown] {
        return shown ? shown->account() : Record();
    };
    request.refreshAccount = accountReader(workspace);
    request.watchAccount = [shown](QObject* receiver, std::function<void()> changed) {
        // With `receiver` as the context, the connection ends when either side is destroyed, so no
        // page has to disconnect.
        if (shown)
            QObject::connect(shown.data(), &Workspace::accountChanged, receiver,
                             [changed] { changed(); });
    };
    request.projects = [shown] {
        return shown ? shown->chatList().projects() : QList<Record>();
    };
    request.watchProjects = [shown](QObject* receiver, std::function<void()> changed) {
        if (!shown)
            return;
        QObject::connect(&shown->chatList(), &ChatList::changed, receiver,
                         [changed](ChatList::Changes changes) {
                             // The chat list has one signal for several kinds of change. A change
                             // flagged only as Chats is ignored here, which spares the project
                             // pages a needless redraw.
                             if (changes.testFlag(ChatList::Projects))
                                 changed();
                         });
    };
    request.refresh = [shown] {
        return refreshLists(shown);
    };
    request.openRoom = [shown](const QString& project, const QString& room,
                               NavigationStack& stack) {
        if (shown)
            pushGroupChat(*shown, project, room, stack);
    };
    const ScreenRegistry* registry = &screens;
    request.openPage = [shown, registry](const ServerPage& page, QWidget* parent) {
        // The empty function ignores the page's result, as the caller expects none.
        if (shown)
            PageSheetWidget::present(
                *shown, *registry, page, [](std::optional<Record>) {}, parent->window());
    };
    request.openWeb = [shown](const ServerPage& page, QWidget* parent) {
        if (shown)
            SheetHost::present(EngineScreens::webPanel(*shown, page), QStringLiteral("Open on web"),
                               parent->window());
    };
    request.openFiles = [shown, registry](const Record& project, NavigationStack& stack) {
        // Looked up when the person asks for it, not when the request is built, so the order in
        // which screens are registered does not matter. If the page is not registered or has no
        // push function, nothing happens.
        const auto* files = registry->find<ProjectFilesPage>(ProjectFilesPage::name());
        if (shown && files && files->push)
            files->push(*shown, project.id(), project.text(QStringLiteral("name")), stack);
    };
    request.openMemories = [shown, registry](const Record& project, NavigationStack& stack) {
        const auto* memories = registry->find<ProjectMemoriesPage>(ProjectMemoriesPage::name());
        if (shown && memories && memories->push)
            memories->push(shown->sharedApi(), project.id(), stack);
    };
    request.webButton = [shown](const ServerPage& page) -> QWidget* {
        // An empty widget and not null, because ProjectOverviewWidget names the result and adds it
        // to a layout without a check.
        if (!shown)
            return new QWidget;
        return new WebFallbackWidget(*shown, page, nullptr, false);
    };
    request.chats = [shown] {
        return shown ? shown->chatList().chats() : QList<Record>();
    };
    request.watchChats = [shown](QObject* receiver, std::function<void()> changed) {
        if (!shown)
            return;
        QObject::connect(&shown->chatList(), &ChatList::changed, receiver,
                         [changed](ChatList::Changes changes) {
                             // The counterpart of watchProjects: only changes flagged as Chats are
                             // passed on.
                             if (changes.testFlag(ChatList::Chats))
                                 changed();
                         });
    };
    request.updateChat = [shown](const Record& chat) {
        if (shown)
            shown->chatList().update(chat);
    };
    request.openChat = [shown](const Record& chat) {
        if (!shown)
            return;
        shown->chatList().setQuery(QString());
        // Merged before it is selected, because the selection goes by id and the list may not hold
        // this chat yet.
        shown->chatList().update(chat);
        shown->openChat().select(chat.id());
    };
    request.openTools = [shown, registry](const Record& chat, QWidget* parent) {
        if (!shown)
            return;
        // The tools need a way to close their sheet before that sheet exists, as the sheet is made
        // from their content. This shared holder breaks the circle: the callback reads it when
        // called, and it is filled in last. It is null before that and again after the sheet is
        // destroyed, and the callback then does nothing.
        auto host = std::make_shared<QPointer<SheetHost>>();
        const ConversationSheetRequest tools{*shown, chat, [host] {
                                                 if (*host)
                                                     (*host)->dismiss();
                                             }};
        QWidget* content = registry->make(ConversationSheetRequest::chatTools(), tools, nullptr);
        *host = SheetHost::present(content, QStringLiteral("Chat tools and workers"),
                                   parent->window(), QSize(520, 480));
    };
    return request;
}

// The project a page names, as the workspace lists it; only its id when it is not listed.
Record listedProject(Workspace& workspace, const QString& id)
{
    for (const Record& project : workspace.chatList().projects())
        if (project.id() == id)
            return project;
    // Such a record carries no role, so ownsProject() is false for it, and it has no name to title
    // a page with.
    return Record(QJsonObject{{QStringLiteral("id"), id}});
}

// A page at the root of its own navigation, with "Done" in the title bar.
QWidget* rootPage(const std::function<QWidget*(NavigationStack&)>& make, const QString& title,
                  std::function<void()> done, QWidget* parent)
{
    // The stack is made before its page, because the page's constructor may need it for pushing
    // further pages.
    auto* stack = new NavigationStack(parent);
    stack->setObjectName(QStringLiteral("projects-navigation"));
    stack->push(make(*stack), title);
    stack->resize(560, 600);
    // A page sheet has its own "Done".
    if (!done)
        return stack;
    // `done` serves two purposes: an empty one means no button, any other is what the button
    // calls.
    auto* button = new QPushButton(QStringLiteral("Done"));
    button->setObjectName(QStringLiteral("projects-done"));
    QObject::connect(button, &QPushButton::clicked, stack, std::move(done));
    // The toolbar's layout must be a QHBoxLayout, as the cast gives null for any other kind.
    qobject_cast<QHBoxLayout*>(stack->toolbar()->layout())->addWidget(button);
    return stack;
}

QWidget* projectsPage(Workspace& workspace, const ScreenRegistry& screens,
                      std::function<void()> done, QWidget* parent)
{
    // The request is copied into the page's maker, so the page shares no state with this
    // function's locals.
    const ProjectsRequest request = projectsRequest(workspace, screens);
    return rootPage(
        [request](NavigationStack& stack) -> QWidget* {
            return new ProjectsViewWidget(request, stack);
        },
        QStringLiteral("Manage projects"), std::move(done), parent);
}

} // namespace

void registerProjectScreens(ScreenRegistry& screens)
{
    screens.addScreen<SheetRequest>(
        QStringLiteral("projects"), [](const SheetRequest& request, QWidget* parent) {
            // The callback is copied out, because "Done" is clicked long after the reference to
            // the request has ended.
            SheetRequest::Finish finish = request.finish;
            return projectsPage(
                request.workspace, request.screens, [finish] { finish(std::nullopt); }, parent);
        });
    // Links to the server's projects page open the list natively.
    screens.addScreen<PageRequest>(
        PageRequest::screen(ServerPage(ServerPage::Kind::Projects)),
        [registry = &screens](const PageRequest& request, QWidget* parent) {
            return projectsPage(request.workspace, *registry, {}, parent);
        });
    // Links to a project's page open it natively.
    screens.addScreen<PageRequest>(
        PageRequest::screen(ServerPage(ServerPage::Kind::Project, QString())),
        [registry = &screens](const PageRequest& request, QWidget* parent) {
            const ProjectsRequest projects = projectsRequest(request.workspace, *registry);
            // The id is read when the link is opened, so one registration serves every project.
            // value(0) gives a default value when the page carries no id, where at(0) would need
            // one to be there.
            const Record project = listedProject(request.workspace, request.page.ids().value(0));
            const PageRequest::Finish finish = request.finish;
            return rootPage(
                [projects, project, finish](NavigationStack& stack) -> QWidget* {
                    // The editor gets its own way to finish the sheet, since the page has no
                    // "Done" from rootPage() to do it.
                    return new ProjectEditorWidget(projects, project, stack,
                                                   [finish] { finish(std::nullopt); });
                },
                project.text(QStringLiteral("name")), {}, parent);
        });
    // Links to a project's coordinator page open its screen natively.
    screens.addScreen<PageRequest>(
        PageRequest::screen(ServerPage(ServerPage::Kind::Coordinator, QString())),
        [registry = &screens](const PageRequest& request, QWidget* parent) {
            const ProjectsRequest projects = projectsRequest(request.workspace, *registry);
            const Record project = listedProject(request.workspace, request.page.ids().value(0));
            // The coordinator's page pushes nothing further, so it ignores the stack and needs no
            // finish callback.
            return rootPage(
                [projects, project](NavigationStack&) -> QWidget* {
                    return new CoordinatorViewWidget(projects, project);
                },
                QStringLiteral("Coordinator"), {}, parent);
        });
    // A project's own page, from the sidebar's project menu.
    screens.addScreen<SheetRequest>(
        QStringLiteral("manage"), [](const SheetRequest& request, QWidget* parent) {
            SheetRequest::Finish finish = request.finish;
            const ProjectsRequest projects = projectsRequest(request.workspace, request.screens);
            // The sheet brings the project's record along, so the workspace's list is not searched
            // as it is for links.
            const Record project = request.sheet.record();
            return rootPage(
                [projects, project, finish](NavigationStack& stack) -> QWidget* {
                    return new ProjectEditorWidget(projects, project, stack,
                                                   [finish] { finish(std::nullopt); });
                },
                project.text(QStringLiteral("name")), [finish] { finish(std::nullopt); }, parent);
        });
    const ToolsRow* listed = screens.find<ToolsRow>(QStringLiteral("projects"));
    // Without such a row only this last step is skipped; the sheets and pages registered above
    // stay.
    if (!listed)
        return;
    // find() gives read-only access, so the row is copied, changed and added under the same key.
    // The fields not set here keep the values they were listed with.
    ToolsRow row = *listed;
    row.identifier = QStringLiteral("tools-projects");
    row.screen = [](const ToolsRequest& request, QWidget* parent) {
        // The Tools window's close function takes the place of a sheet's finish, so "Done" closes
        // that window's page.
        return projectsPage(request.workspace, request.screens, request.close, parent);
    };
    screens.add(QStringLiteral("projects"), std::move(row));
}
