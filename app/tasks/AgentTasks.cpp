/*
 * Fetches one profile's tasks and announces the outcome through changed(), leaving rows and
 * problem text for a view to read. Loads may overlap; only the newest one writes its result.
 */
#include "app/tasks/AgentTasks.h"

#include "app/kit/ErrorText.h"
#include "client/actions/AgentTaskRequest.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QList<Record> tasksOf(const Record& answer)
{
    return answer.records(QStringLiteral("tasks"));
}

} // namespace

AgentTasks::AgentTasks(TasksRequest request, QString profile, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_profile(std::move(profile))
{}

QCoro::Task<void> AgentTasks::load()
{
    // Everything needed later is copied into locals, as the object may be gone when the answer
    // comes. With loads 1 and 2 in flight, load 1 finds m_loads at 2 and is dropped.
    const quint64 number = ++m_loads;
    const QPointer<AgentTasks> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const std::optional<QString> profile = m_profile;
    Record answer;
    try {
        const Change request = AgentTaskRequest::tasks(profile);
        answer = co_await request.send(*api);
    } catch (...) {
        if (self && number == m_loads) {
            m_problem = errorText(std::current_exception());
            Q_EMIT changed();
        }
        co_return;
    }
    if (!self || number != m_loads)
        co_return;
    m_tasks = tasksOf(answer);
    m_problem.reset();
    Q_EMIT changed();
}

void AgentTasks::reload()
{
    runDetached(load(), QStringLiteral("loading a coworker's tasks"));
}
