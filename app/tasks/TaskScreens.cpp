#include "app/tasks/TaskScreens.h"

#include "app/kit/ScreenRegistry.h"
#include "app/tasks/AgentTasksWidget.h"
#include "app/tasks/InboxViewWidget.h"
#include "app/tasks/TaskPageWidget.h"
#include "app/web/PageRequest.h"

QWidget* openTaskPage(Workspace& workspace, const QString& task, TasksRequest::Finish finish,
                      QWidget* parent)
{
    return new TaskPageWidget(TasksRequest::from(workspace, std::move(finish)), task, parent);
}

QWidget* openInbox(Workspace& workspace, bool updates, TasksRequest::Finish finish, QWidget* parent)
{
    return new InboxViewWidget(TasksRequest::from(workspace, std::move(finish)), updates, parent);
}

QWidget* openAgentTasks(Workspace& workspace, const QString& profile, TasksRequest::Finish finish,
                        QWidget* parent)
{
    return new AgentTasksWidget(TasksRequest::from(workspace, std::move(finish)), profile, parent);
}

void registerTaskScreens(ScreenRegistry& screens)
{
    screens.addScreen<PageRequest>(
        PageRequest::screen(), [](const PageRequest& request, QWidget* parent) -> QWidget* {
            using Kind = ServerPage::Kind;
            const ServerPage& page = request.page;
            const QString id = page.ids().value(0);
            switch (page.kind()) {
            case Kind::Task:
                return openTaskPage(request.workspace, id, request.finish, parent);
            case Kind::Agent:
                return openAgentTasks(request.workspace, id, request.finish, parent);
            case Kind::Updates:
                return openInbox(request.workspace, true, request.finish, parent);
            case Kind::Inbox:
            case Kind::Attention:
                return openInbox(request.workspace, false, request.finish, parent);
            default:
                // The team's own pages come with the team screens.
                return ScreenRegistry::placeholder(parent);
            }
        });
}
