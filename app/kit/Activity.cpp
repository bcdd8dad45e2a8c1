/*
 * Holds the state that a screen's rows show and runs work around it: run sets busy, waits for the
 * work and turns an exception into the problem text. The setters signal real changes alone, so
 * setting the same value again causes no redraw.
 */
#include "app/kit/Activity.h"

#include "app/kit/ErrorText.h"

#include <QPointer>

Activity::Activity(QObject* parent) : QObject(parent)
{}

void Activity::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void Activity::setProblem(std::optional<QString> problem)
{
    if (m_problem == problem)
        return;
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

void Activity::setDone(std::optional<QString> done)
{
    if (m_done == done)
        return;
    m_done = std::move(done);
    Q_EMIT doneChanged();
}

QCoro::Task<void> Activity::run(std::optional<QString> success, bool keeping, Work work)
{
    // The screen holding this runner may close while the work runs.
    const QPointer<Activity> self(this);
    setBusy(true);
    if (!keeping) {
        setProblem(std::nullopt);
        setDone(std::nullopt);
    }
    std::optional<QString> failure;
    try {
        co_await work();
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Past the wait this object may be gone, so no member is touched before this check.
    if (!self)
        co_return;
    if (!failure) {
        if (success)
            setDone(success);
    } else if (!keeping || !m_problem) {
        setProblem(failure);
    }
    // Busy ends last, so whoever hears busyChanged finds the outcome already set.
    setBusy(false);
}
