#pragma once

#include "app/tasks/TasksRequest.h"

#include <QString>

class QWidget;

// The task and inbox screens as others open them: each takes the opener's end, which receives
// a chat the person chose to open, and what opens a skill saved from a task.
QWidget* openTaskPage(Workspace& workspace, const QString& task, TasksRequest::Finish finish,
                      TasksRequest::OpenSkill openSkill = {}, QWidget* parent = nullptr);
// `updates`: finished work and updates; otherwise what needs the person.
QWidget* openInbox(Workspace& workspace, bool updates, TasksRequest::Finish finish,
                   TasksRequest::OpenSkill openSkill = {}, QWidget* parent = nullptr);
// One coworker's "Work and history", by profile id.
QWidget* openAgentTasks(Workspace& workspace, const QString& profile, TasksRequest::Finish finish,
                        TasksRequest::OpenSkill openSkill = {}, QWidget* parent = nullptr);
