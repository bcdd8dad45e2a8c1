#pragma once

#include "app/tasks/TasksRequest.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

// One coworker's "Work and history": every task the server lists for its profile, in the
// server's order. A failed refresh keeps the rows already shown.
class AgentTasks : public QObject
{
    Q_OBJECT

public:
    AgentTasks(TasksRequest request, QString profile, QObject* parent = nullptr);

    const TasksRequest& request() const { return m_request; }
    const QString& profile() const { return m_profile; }
    const std::optional<QList<Record>>& tasks() const { return m_tasks; }
    const std::optional<QString>& problem() const { return m_problem; }

    QCoro::Task<void> load();
    void reload();

Q_SIGNALS:
    void changed();

private:
    TasksRequest m_request;
    QString m_profile;
    std::optional<QList<Record>> m_tasks;
    std::optional<QString> m_problem;
    quint64 m_loads = 0;
};
