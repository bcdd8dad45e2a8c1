/*
 * Draws an AgentTasks list as a page on a navigation stack. Showing the widget, the Refresh button
 * and the refresh shortcut each start a reload, whose outcome comes back through changed() to
 * redraw(), which builds the rows anew.
 */
#include "app/tasks/AgentTasksWidget.h"

#include "app/kit/ClampedLabel.h"
#include "app/kit/FormLook.h"
#include "app/kit/IconButton.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/Problem.h"
#include "app/kit/ScrollingPage.h"
#include "app/tasks/AgentTasks.h"
#include "app/tasks/LinkRow.h"
#include "app/tasks/TaskPageWidget.h"
#include "app/tasks/TaskWords.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

AgentTasksWidget::AgentTasksWidget(TasksRequest request, QString profile, QWidget* parent)
    : QWidget(parent), m_list(new AgentTasks(std::move(request), std::move(profile), this)),
      m_stack(new NavigationStack), m_problem(new Problem),
      m_progress(FormLook::secondary(QStringLiteral("Loading…"))),
      m_empty(FormLook::secondary(QStringLiteral("No tasks yet.")))
{
    setObjectName(QStringLiteral("agent-tasks"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    m_problem->setObjectName(QStringLiteral("agent-tasks-problem"));
    column->addWidget(m_problem);
    m_progress->setObjectName(QStringLiteral("agent-tasks-progress"));
    column->addWidget(m_progress);
    m_empty->setObjectName(QStringLiteral("agent-tasks-empty"));
    column->addWidget(m_empty);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(2);
    column->addLayout(m_rows);
    column->addStretch(1);

    auto* refresh = iconButton(QStringLiteral("agent-tasks-refresh"),
                               QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"));
    m_stack->toolbar()->layout()->addWidget(refresh);
    m_stack->push(scrolling(page), QStringLiteral("Work and history"));
    fillWith(this, m_stack);

    connect(refresh, &QPushButton::clicked, m_list, &AgentTasks::reload);
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, m_list, &AgentTasks::reload);
    connect(m_list, &AgentTasks::changed, this, &AgentTasksWidget::redraw);
    // Nothing is loaded yet, so this first draw shows the progress line; the load itself waits for
    // showEvent().
    redraw();
}

void AgentTasksWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a restored window, and doesn't
    // reload. A show made by the program does.
    if (!event->spontaneous())
        m_list->reload();
}

void AgentTasksWidget::redraw()
{
    const std::optional<QList<Record>>& tasks = m_list->tasks();
    m_problem->setText(m_list->problem());
    // Absent tasks mean no load has succeeded yet, while an empty list means the server listed
    // none. Progress needs both tasks and problem to be absent, so a later refresh leaves the rows
    // on screen without it.
    m_progress->setVisible(!tasks && !m_list->problem());
    m_empty->setVisible(tasks && tasks->isEmpty());
    FormLook::clear(m_rows);
    for (const Record& task : tasks.value_or(QList<Record>())) {
        auto* row = new LinkRow;
        const QString id = task.text(QStringLiteral("id"));
        row->setObjectName(QStringLiteral("agent-task-") + id);
        auto* title = new ClampedLabel(2);
        title->setText(TaskWords::title(task));
        row->lines()->addWidget(title);
        QLabel* state = FormLook::caption(TaskWords::label(task));
        row->lines()->addWidget(state);
        // The id is captured by value because the task record belongs to a list that the next load
        // replaces.
        connect(row, &LinkRow::clicked, this, [this, id] {
            // The task page carries its own "Task" heading with its Refresh button.
            m_stack->push(new TaskPageWidget(m_list->request(), id), {});
        });
        m_rows->addWidget(row);
    }
}
