#include "app/kit/ScreenActivity.h"

#include "app/kit/ErrorText.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

// `work` lives in this frame, so a lambda's captures outlive the task it returns.
QCoro::Task<void> perform(QPointer<ScreenActivity> activity, ScreenActivity::Work work)
{
    std::optional<QString> failure;
    try {
        co_await work();
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!activity)
        co_return;
    if (failure)
        activity->setProblem(failure);
    activity->setBusy(false);
}

} // namespace

ScreenActivity::ScreenActivity(QObject* parent) : QObject(parent)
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

void ScreenActivity::run(Work work)
{
    if (m_busy)
        return;
    setBusy(true);
    setProblem(std::nullopt);
    runDetached(perform(QPointer<ScreenActivity>(this), std::move(work)),
                QStringLiteral("screen activity"));
}
