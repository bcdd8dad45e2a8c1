#pragma once

#include "app/tasks/TasksRequest.h"

#include <QString>

class QWidget;
class ScreenRegistry;

// The task and inbox screens as others open them: each takes the opener's end, which receives
// a chat the person chose to open.
QWidget* openTaskPage(Workspace& workspace, const QString& task, TasksRequest::Finish finish,
                      QWidget* parent = nullptr);
// The server page of a task shown in a page sheet opens the task page.
void registerTaskScreens(ScreenRegistry& screens);
