/*
 * Checks how ScreenActivity runs asynchronous work, what its busy flag, problem line and done line
 * hold before, during and after a run, and how NewestLoad waits for a busy runner. Work is held
 * open on a Wakeup, so a test can look at the state in the middle of a run, fire the wakeup and
 * look again. One form of run returns nothing and is followed by plain checks; the other returns a
 * task, which awaitTask takes to its end. A default ScreenActivity drops a call made while it is
 * busy, and one built with WhileBusy::overlap runs both.
 */
#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"
#include "client/async/Wakeup.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Work that waits until released, then ends as told.
struct HeldWork
{
    // Shared pointers, because work() copies them into its callable: the test and the running
    // coroutine must see the same wakeup, counter and failure.
    std::shared_ptr<Wakeup> release = std::make_shared<Wakeup>();
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    std::shared_ptr<std::exception_ptr> failure = std::make_shared<std::exception_ptr>();

    // Static with parameters by value, so the coroutine frame owns its pointers. A coroutine
    // lambda would read its captures through the lambda object, which may be gone when the wait
    // ends.
    static QCoro::Task<void> body(std::shared_ptr<Wakeup> release, std::shared_ptr<int> runs,
                                  std::shared_ptr<std::exception_ptr> failure)
    {
        // Counted before the wait, so the number tells that the body started, not that it
        // finished.
        ++*runs;
        co_await release->wait();
        // Read after the release, so a test may still set the failure while the work is held.
        if (*failure)
            std::rethrow_exception(*failure);
    }

    std::function<QCoro::Task<void>()> work() const
    {
        return [release = release, runs = runs, failure = failure] {
            return body(release, runs, failure);
        };
    }
};

QCoro::Task<void> succeed()
{
    co_return;
}

QCoro::Task<void> throwing(std::exception_ptr error)
{
    std::rethrow_exception(error);
    // Not reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself instead of being stored in the task.
    co_return;
}

std::function<QCoro::Task<void>()> failingWith(std::exception_ptr error)
{
    return [error] {
        return throwing(error);
    };
}

// The value is taken by copy because the frame needs its own string. It comes back under the
// "value" field, which the NewestLoad test reads.
QCoro::Task<Record> answering(QString value)
{
    co_return Record(QJsonObject{{QStringLiteral("value"), value}});
}

} // namespace

TEST(ScreenActivityTest, ASecondStartWhileBusyIsDroppedNotQueued)
{
    ScreenActivity activity;
    HeldWork first;
    HeldWork second;
    activity.run(first.work());
    // Made while the first work is held. The second count must still be 0 after the first run has
    // ended, which rules out a queue as well as an overlap.
    activity.run(second.work());
    EXPECT_TRUE(activity.busy());
    first.release->fire();
    // Nothing stands between fire and this check, so the work must resume and the run must end
    // before fire returns.
    EXPECT_FALSE(activity.busy());
    EXPECT_EQ(*first.runs, 1);
    EXPECT_EQ(*second.runs, 0);
    EXPECT_FALSE(activity.problem());
}

TEST(ScreenActivityTest, AStartClearsTheProblemAndASuccessLeavesNone)
{
    ScreenActivity activity;
    activity.run(failingWith(std::make_exception_ptr(VudiError(QStringLiteral("Nope.")))));
    // This work fails without waiting, so the problem is already set when run returns.
    EXPECT_EQ(activity.problem(), QStringLiteral("Nope."));
    EXPECT_FALSE(activity.busy());

    HeldWork work;
    activity.run(work.work());
    // The new work is still held here: the old problem goes at the start of a run, not at its
    // success.
    EXPECT_FALSE(activity.problem());
    work.release->fire();
    EXPECT_FALSE(activity.problem());
    EXPECT_FALSE(activity.busy());
}

TEST(ScreenActivityTest, ACancellationAndAnExpiredSessionAreShownAsProblems)
{
    ScreenActivity activity;
    activity.run(failingWith(std::make_exception_ptr(Cancelled())));
    EXPECT_EQ(activity.problem(), QStringLiteral("The operation was cancelled."));
    // The 401 status gets no special treatment in the line shown: the error's own message becomes
    // the problem.
    activity.run(
        failingWith(std::make_exception_ptr(VudiError(QStringLiteral("Session expired."), 401))));
    EXPECT_EQ(activity.problem(), QStringLiteral("Session expired."));
}

TEST(ScreenActivityTest, ARunnerGoneBeforeItsWorkEndsIsLeftAlone)
{
    HeldWork work;
    {
        // The runner dies at the end of this block while its work is still suspended. Firing the
        // release afterwards resumes that work, whose end must not touch the destroyed runner.
        ScreenActivity activity;
        activity.run(work.work());
    }
    work.release->fire();
    EXPECT_EQ(*work.runs, 1);
}

namespace {

// One case: the lines set beforehand, the arguments of the run, and the lines expected. The rows
// are filled by position, and the lines after the run come before those during it.
struct ActivityRow
{
    const char* name;
    std::optional<QString> problemBefore;
    std::optional<QString> doneBefore;
    // Keep::nothing clears both lines at the start. The two other values leave them up during the
    // run and differ on failure: oldProblem lets a problem already there win over the new one,
    // while lines replaces it.
    ScreenActivity::Keep keep;
    std::optional<QString> success;
    // Fails with "New." when set.
    bool fails;
    std::optional<QString> problemAfter;
    std::optional<QString> doneAfter;
    // While the work runs.
    std::optional<QString> problemDuring;
    std::optional<QString> doneDuring;
};

// GoogleTest finds this by the row's type, so it must stay in the same namespace. A failed case
// then prints its name instead of raw bytes.
void PrintTo(const ActivityRow& row, std::ostream* out)
{
    *out << row.name;
}

class ActivityRunTest : public testing::TestWithParam<ActivityRow>
{};

// Three different texts, so a check can tell a kept line from a newly set one.
const QString old = QStringLiteral("Old.");
const QString saved = QStringLiteral("Saved");
const QString fresh = QStringLiteral("New.");
using Keep = ScreenActivity::Keep;

} // namespace

TEST_P(ActivityRunTest, SetsTheLinesAsTheRunEnds)
{
    const ActivityRow& row = GetParam();
    ScreenActivity activity(ScreenActivity::WhileBusy::overlap);
    activity.setProblem(row.problemBefore);
    activity.setDone(row.doneBefore);
    HeldWork work;
    if (row.fails)
        *work.failure = std::make_exception_ptr(VudiError(fresh));

    // The task is kept rather than awaited at once: awaiting it here would wait for a release that
    // comes further down.
    QCoro::Task<ScreenActivity::Outcome> run = activity.run(row.keep, row.success, work.work());
    EXPECT_TRUE(activity.busy());
    EXPECT_EQ(activity.problem(), row.problemDuring);
    EXPECT_EQ(activity.done(), row.doneDuring);
    work.release->fire();
    awaitTask(std::move(run));

    EXPECT_FALSE(activity.busy());
    EXPECT_EQ(activity.problem(), row.problemAfter);
    EXPECT_EQ(activity.done(), row.doneAfter);
}

// The case names become test names, so they must be unique and hold just letters, digits and
// underscores. As an example, not_keeping_failure_replaces_the_problem starts with "Old." and
// "Saved", shows neither during the run, and ends with "New." and no done line, because a failed
// run does not set its success text.
INSTANTIATE_TEST_SUITE_P(
    Lines, ActivityRunTest,
    testing::Values(
        ActivityRow{"success_message_sets_done", std::nullopt, std::nullopt, Keep::nothing, saved,
                    false, std::nullopt, saved, std::nullopt, std::nullopt},
        ActivityRow{"not_keeping_clears_old_lines_even_without_message", old, saved, Keep::nothing,
                    std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        ActivityRow{"keeping_keeps_done_during_and_after", std::nullopt, saved, Keep::oldProblem,
                    std::nullopt, false, std::nullopt, saved, std::nullopt, saved},
        ActivityRow{"keeping_failure_keeps_the_old_problem", old, std::nullopt, Keep::oldProblem,
                    std::nullopt, true, old, std::nullopt, old, std::nullopt},
        ActivityRow{"keeping_failure_without_problem_shows_the_new_one", std::nullopt, std::nullopt,
                    Keep::oldProblem, std::nullopt, true, fresh, std::nullopt, std::nullopt,
                    std::nullopt},
        ActivityRow{"not_keeping_failure_replaces_the_problem", old, saved, Keep::nothing, saved,
                    true, fresh, std::nullopt, std::nullopt, std::nullopt},
        ActivityRow{"kept_lines_stay_up_and_a_failure_replaces_the_problem", old, saved,
                    Keep::lines, std::nullopt, true, fresh, saved, old, saved},
        ActivityRow{"kept_lines_keep_the_problem_through_a_success", old, std::nullopt, Keep::lines,
                    saved, false, old, saved, old, std::nullopt}),
    [](const testing::TestParamInfo<ActivityRow>& info) { return std::string(info.param.name); });

TEST(ActivityTest, HasNoBusyGuardAndStaysBusyUntilTheLastRunEnds)
{
    ScreenActivity activity(ScreenActivity::WhileBusy::overlap);
    HeldWork first;
    HeldWork second;
    QCoro::Task<ScreenActivity::Outcome> one =
        activity.run(Keep::nothing, std::nullopt, first.work());
    QCoro::Task<ScreenActivity::Outcome> two =
        activity.run(Keep::nothing, std::nullopt, second.work());
    EXPECT_EQ(*second.runs, 1);
    second.release->fire();
    awaitTask(std::move(two));
    // The run started last ends first. A plain flag cleared by whichever run ends would already be
    // false here, so the runner has to account for the run still open.
    EXPECT_TRUE(activity.busy());
    first.release->fire();
    awaitTask(std::move(one));
    EXPECT_FALSE(activity.busy());
}

TEST(ActivityTest, ACancellationBecomesTheProblem)
{
    ScreenActivity activity(ScreenActivity::WhileBusy::overlap);
    awaitTask(
        activity.run(Keep::nothing, saved, failingWith(std::make_exception_ptr(Cancelled()))));
    EXPECT_EQ(activity.problem(), QStringLiteral("The operation was cancelled."));
    // The success text was passed in, but a cancelled run must not show it.
    EXPECT_FALSE(activity.done());
    awaitTask(activity.run(Keep::nothing, saved, [] { return succeed(); }));
    EXPECT_FALSE(activity.problem());
    EXPECT_EQ(activity.done(), saved);
}

TEST(ScreenActivityTest, AnAwaitedRunGivesItsFailureAndADroppedCallGivesNone)
{
    ScreenActivity activity;
    HeldWork first;
    HeldWork second;
    // Kept for the comparison below: two exception pointers are equal when they refer to the same
    // exception object, so the outcome has to hand on the very error thrown.
    const auto refusal = std::make_exception_ptr(VudiError(fresh));
    *first.failure = refusal;
    QCoro::Task<ScreenActivity::Outcome> one =
        activity.run(Keep::lines, std::nullopt, first.work());
    // Can be awaited while the first work is held, because a dropped call ends at once, with an
    // outcome that holds no failure.
    EXPECT_FALSE(awaitTask(activity.run(Keep::nothing, std::nullopt, second.work())).failure);
    EXPECT_EQ(*second.runs, 0);
    EXPECT_TRUE(activity.busy());
    first.release->fire();
    EXPECT_EQ(awaitTask(std::move(one)).failure, refusal);
    EXPECT_EQ(activity.problem(), fresh);
    EXPECT_FALSE(activity.busy());
}

TEST(NewestLoadTest, ALoadAskedWhileTheRunnerIsBusyRunsOnceTheRunEndsAndOnlyTheNewest)
{
    QObject owner;
    ScreenActivity activity;
    NewestLoad loads;
    QStringList taken;
    // The inner work copies the value, since it may start after this lambda has returned. The
    // other objects are taken by reference and must outlive the loads.
    const auto load = [&](const QString& value) {
        return loads.gather(
            &owner, activity, Keep::nothing, [value] { return answering(value); },
            [&taken](const Record& answer) { taken.append(answer.text(QStringLiteral("value"))); });
    };
    // Keeps the runner busy. It has the dropping policy, so a load handed straight to it now would
    // be lost; gather has to wait for the run to end.
    HeldWork write;
    QCoro::Task<ScreenActivity::Outcome> writing =
        activity.run(Keep::nothing, std::nullopt, write.work());
    QCoro::Task<void> first = load(QStringLiteral("first"));
    QCoro::Task<void> second = load(QStringLiteral("second"));
    EXPECT_TRUE(taken.isEmpty());

    write.release->fire();
    awaitTask(std::move(writing));
    // The replaced load's task must end too, although its answer is not taken.
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(taken, QStringList{QStringLiteral("second")});
    EXPECT_FALSE(activity.busy());
}
