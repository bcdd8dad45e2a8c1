#include "app/kit/ScreenActivity.h"

#include "app/kit/ErrorText.h"

#include <QPointer>

ScreenActivity::ScreenActivity(QObject* parent) : QObject(parent)
{}

ScreenActivity::ScreenActivity(WhileBusy whileBusy, QObject* parent)
    : QObject(parent), m_whileBusy(whileBusy)
{}

void ScreenActivity::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void ScreenActivity::setProblem(std::optional<QString> problem)
{
    if (m_problem == problem)
        return;
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

void ScreenActivity::setDone(std::optional<QString> done)
{
    if (m_done == done)
        return;
    m_done = std::move(done);
    Q_EMIT doneChanged();
}

void ScreenActivity::run(Work work)
{
    // A run never throws and its frame frees itself when it ends, so its handle may go.
    [[maybe_unused]] const QCoro::Task<Outcome> running =
        run(Keep::nothing, std::nullopt, std::move(work));
}

// `work` lives in this frame, so a lambda's captures outlive the task it returns.
QCoro::Task<ScreenActivity::Outcome> ScreenActivity::run(Keep keep, std::optional<QString> success,
                                                         Work work)
{
    if (m_busy && m_whileBusy == WhileBusy::drop)
        co_return Outcome{};
    // The screen holding this runner may close while the work runs.
    const QPointer<ScreenActivity> self(this);
    ++m_running;
    setBusy(true);
    if (keep == Keep::nothing) {
        setProblem(std::nullopt);
        setDone(std::nullopt);
    }
    std::exception_ptr failure;
    try {
        co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return Outcome{failure};
    if (!failure) {
        if (success)
            setDone(success);
    } else if (keep != Keep::oldProblem || !m_problem) {
        setProblem(errorText(failure));
    }
    // Another run may still be under way.
    if (--m_running == 0)
        setBusy(false);
    co_return Outcome{failure};
}
