#pragma once

#include "app/tasks/TasksRequest.h"

#include <QWidget>

class AgentTasks;
class NavigationStack;
class Problem;
class QBoxLayout;
class QLabel;

// "Work and history" as drawn: one row per task, each pushing the task's page.
class AgentTasksWidget : public QWidget
{
    Q_OBJECT

public:
    AgentTasksWidget(TasksRequest request, QString profile, QWidget* parent = nullptr);

    AgentTasks& list() const { return *m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();

    AgentTasks* m_list;
    NavigationStack* m_stack;
    Problem* m_problem;
    QLabel* m_progress;
    QLabel* m_empty;
    QBoxLayout* m_rows;
};
