/*
 * Builds the task, inbox and agent history widgets for callers that see only QWidget, packing the
 * workspace and the opener's two callbacks into one TasksRequest.
 */
#include "app/tasks/TaskScreens.h"

#include "app/tasks/AgentTasksWidget.h"
#include "app/tasks/InboxViewWidget.h"
#include "app/tasks/TaskPageWidget.h"

QWidget* openTaskPage(Workspace& workspace, const QString& task, TasksRequest::Finish finish,
                      TasksRequest::OpenSkill openSkill, QWidget* parent)
{
    // With a null parent the returned widget belongs to the caller, who must delete or reparent
    // it; the same goes for the two functions below.
    return new TaskPageWidget(
        TasksRequest::from(workspace, std::move(finish), std::move(openSkill)), task, parent);
}

QWidget* openInbox(Workspace& workspace, bool updates, TasksRequest::Finish finish,
                   TasksRequest::OpenSkill openSkill, QWidget* parent)
{
    return new InboxViewWidget(
        TasksRequest::from(workspace, std::move(finish), std::move(openSkill)), updates, parent);
}

QWidget* openAgentTasks(Workspace& workspace, const QString& profile, TasksRequest::Finish finish,
                        TasksRequest::OpenSkill openSkill, QWidget* parent)
{
    return new AgentTasksWidget(
        TasksRequest::from(workspace, std::move(finish), std::move(openSkill)), profile, parent);
}
