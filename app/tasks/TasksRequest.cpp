/*
 * Gathers what the task and inbox screens need from the workspace into one value. The chat list,
 * open chat, alerts and clock are references, so they must outlive the request, while the web
 * panel callback watches the workspace and does nothing once it is gone.
 */
#include "app/tasks/TasksRequest.h"

#include "app/kit/EngineScreens.h"
#include "app/kit/SheetHost.h"
#include "app/workspace/Workspace.h"

#include <QPointer>

TasksRequest TasksRequest::from(Workspace& workspace, Finish finish, OpenSkill openSkill)
{
    QPointer<Workspace> alive(&workspace);
    // Aggregate initialisation: the values must follow the order in which the struct declares its
    // fields.
    return TasksRequest{workspace.sharedApi(),
                        workspace.chatList(),
                        workspace.openChat(),
                        workspace.alerts(),
                        workspace.controller(),
                        workspace.clock(),
                        std::move(finish),
                        [alive](const ServerPage& page, QWidget* over) {
                            if (alive)
                                SheetHost::present(EngineScreens::webPanel(*alive, page), QString(),
                                                   over ? over->window() : nullptr);
                        },
                        std::move(openSkill)};
}
