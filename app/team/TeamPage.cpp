/*
 * Decides how a server page is shown: as a native screen chosen by the page's kind, or as a web
 * panel when there is none. make is the entry point; it asks isNative first, then has screen build
 * the content and puts it under a bar that holds a web fallback widget. The learned skills and
 * management screens come from the screen registry by name, so they must be registered before such
 * a page is requested.
 */
#include "app/team/TeamPage.h"

#include "app/automations/AutomationsSheetWidget.h"
#include "app/computers/ComputerSettingsWidget.h"
#include "app/kit/EngineScreens.h"
#include "app/kit/HasNativeScreen.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/ScrollingPage.h"
#include "app/tasks/TaskScreens.h"
#include "app/team/CoworkerAccessWidget.h"
#include "app/team/CoworkerEditorWidget.h"
#include "app/team/TeamLinks.h"
#include "app/team/TeamRequest.h"
#include "app/web/WebFallbackWidget.h"
#include "app/workspace/Workspace.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Both tests have to pass. A page whose screen name differs from the general one is refused even
// if it has a native screen.
bool TeamPage::isNative(const ServerPage& page)
{
    // Group chats, the projects list, boards and continuous runs have screens of their own,
    // shown by the page sheet without this router.
    return PageRequest::screen(page) == PageRequest::screen() && hasNativeScreen(page);
}

QWidget* TeamPage::make(const PageRequest& request, const ScreenRegistry& screens, QWidget* parent)
{
    if (!isNative(request.page)) {
        return EngineScreens::webPanel(request.workspace, request.page, parent);
    }
    auto* routed = new QWidget(parent);
    routed->setObjectName(QStringLiteral("team-page"));
    auto* column = new QVBoxLayout(routed);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 0, 12, 0);
    bar->addStretch(1);
    bar->addWidget(new WebFallbackWidget(request.workspace, request.page, routed));
    column->addLayout(bar);
    // The content is built without a parent and adopted here, so each branch of screen has to
    // return a widget.
    QWidget* shown = screen(request, screens);
    shown->setParent(routed);
    column->addWidget(shown, 1);
    return routed;
}

QWidget* TeamPage::screen(const PageRequest& request, const ScreenRegistry& screens)
{
    using Kind = ServerPage::Kind;
    Workspace& workspace = request.workspace;
    // A page without ids gives an empty string here instead of failing, which suits the kinds that
    // do not use an id.
    const QString id = request.page.ids().value(0);
    const TasksRequest::OpenSkill openSkill =
        TeamRequest::from(workspace, screens, request.finish).openSkill;
    switch (request.page.kind()) {
    case Kind::Agent:
        return openAgentTasks(workspace, id, request.finish, openSkill);
    case Kind::Task:
        return openTaskPage(workspace, id, request.finish, openSkill);
    case Kind::Updates:
        return openInbox(workspace, true, request.finish, openSkill);
    case Kind::Schedules: {
        // The callback outlives this function, so it captures a pointer to the workspace and reads
        // the account on each call. The workspace must therefore outlive the widget.
        Workspace* shown = &workspace;
        return new AutomationsSheetWidget(
            workspace.sharedApi(), workspace.chatList(), [shown] { return shown->account(); },
            workspace.clock());
    }
    case Kind::Voda:
        return new ComputerSettingsWidget(workspace.sharedApi(), workspace.chatList(),
                                          ComputerSettingsWidget::Root::Computers);
    case Kind::Permissions:
        return new ComputerSettingsWidget(workspace.sharedApi(), workspace.chatList(),
                                          ComputerSettingsWidget::Root::Permissions);
    case Kind::Profile:
        return new CoworkerEditorWidget(TeamRequest::from(workspace, screens, request.finish), id);
    case Kind::Coworker:
        // Having no id is what turns the same editor into the form for a new coworker.
        return new CoworkerEditorWidget(TeamRequest::from(workspace, screens, request.finish),
                                        std::nullopt);
    case Kind::Access:
        return new CoworkerAccessWidget(TeamRequest::from(workspace, screens, request.finish), id);
    case Kind::Manage:
        return screens.make(TeamLinks::managePage(), request, nullptr);
    case Kind::Skills:
        return screens.make(TeamLinks::skillsPage(), request, nullptr);
    // Native kinds without a case of their own end up in the inbox, opened with false where
    // Updates passes true.
    default:
        return openInbox(workspace, false, request.finish, openSkill);
    }
}
