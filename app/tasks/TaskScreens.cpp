#include "app/tasks/TaskScreens.h"

#include "app/kit/ScreenRegistry.h"
#include "app/tasks/TaskPageWidget.h"
#include "app/web/PageRequest.h"

QWidget* openTaskPage(Workspace& workspace, const QString& task, TasksRequest::Finish finish,
                      QWidget* parent)
{
    return new TaskPageWidget(TasksRequest::from(workspace, std::move(finish)), task, parent);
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
            default:
                // The team's own pages come with the team screens.
                return ScreenRegistry::placeholder(parent);
            }
        });
}
