#pragma once

#include "client/async/Cancellation.h"

#include <QString>
#include <qcorotask.h>

// Runs a task to its end without anyone awaiting it. Cancellation ends it quietly; any other
// escaping error is a fault of the task and is logged under `what`.
void runDetached(QCoro::Task<void> task, QString what);

// Holds at most one running task: starting a new one cancels the one before, and so does the
// slot going away.
class TaskSlot
{
public:
    explicit TaskSlot(QString what) : m_what(std::move(what)) {}
    TaskSlot(const TaskSlot&) = delete;
    TaskSlot& operator=(const TaskSlot&) = delete;
    ~TaskSlot() { cancel(); }

    // `makeTask` receives the new task's cancellation and returns the task.
    template <typename MakeTask> void start(MakeTask&& makeTask)
    {
        cancel();
        m_current = Cancellation();
        runDetached(std::forward<MakeTask>(makeTask)(m_current), m_what);
    }

    void cancel() { m_current.cancel(); }
    const Cancellation& current() const { return m_current; }

private:
    QString m_what;
    Cancellation m_current;
};
