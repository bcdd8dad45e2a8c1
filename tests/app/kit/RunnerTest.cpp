#include "app/kit/Activity.h"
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
    std::shared_ptr<Wakeup> release = std::make_shared<Wakeup>();
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    std::shared_ptr<std::exception_ptr> failure = std::make_shared<std::exception_ptr>();

    static QCoro::Task<void> body(std::shared_ptr<Wakeup> release, std::shared_ptr<int> runs,
                                  std::shared_ptr<std::exception_ptr> failure)
    {
        ++*runs;
        co_await release->wait();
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
    co_return;
}

std::function<QCoro::Task<void>()> failingWith(std::exception_ptr error)
{
    return [error] {
        return throwing(error);
    };
}

} // namespace

TEST(ScreenActivityTest, ASecondStartWhileBusyIsDroppedNotQueued)
{
    ScreenActivity activity;
    HeldWork first;
    HeldWork second;
    activity.run(first.work());
    activity.run(second.work());
    EXPECT_TRUE(activity.busy());
    first.release->fire();
    EXPECT_FALSE(activity.busy());
    EXPECT_EQ(*first.runs, 1);
    EXPECT_EQ(*second.runs, 0);
    EXPECT_FALSE(activity.problem());
}

TEST(ScreenActivityTest, AStartClearsTheProblemAndASuccessLeavesNone)
{
    ScreenActivity activity;
    activity.run(failingWith(std::make_exception_ptr(VudiError(QStringLiteral("Nope.")))));
    EXPECT_EQ(activity.problem(), QStringLiteral("Nope."));
    EXPECT_FALSE(activity.busy());

    HeldWork work;
    activity.run(work.work());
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
    activity.run(
        failingWith(std::make_exception_ptr(VudiError(QStringLiteral("Session expired."), 401))));
    EXPECT_EQ(activity.problem(), QStringLiteral("Session expired."));
}

TEST(ScreenActivityTest, ARunnerGoneBeforeItsWorkEndsIsLeftAlone)
{
    HeldWork work;
    {
        ScreenActivity activity;
        activity.run(work.work());
    }
    work.release->fire();
    EXPECT_EQ(*work.runs, 1);
}

namespace {

struct ActivityRow
{
    const char* name;
    std::optional<QString> problemBefore;
    std::optional<QString> doneBefore;
    bool keeping;
    std::optional<QString> success;
    // Fails with "New." when set.
    bool fails;
    std::optional<QString> problemAfter;
    std::optional<QString> doneAfter;
    // While the work runs.
    std::optional<QString> problemDuring;
    std::optional<QString> doneDuring;
};

void PrintTo(const ActivityRow& row, std::ostream* out)
{
    *out << row.name;
}

class ActivityRunTest : public testing::TestWithParam<ActivityRow>
{};

const QString old = QStringLiteral("Old.");
const QString saved = QStringLiteral("Saved");
const QString fresh = QStringLiteral("New.");

} // namespace

TEST_P(ActivityRunTest, SetsTheLinesAsTheRunEnds)
{
    const ActivityRow& row = GetParam();
    Activity activity;
    activity.setProblem(row.problemBefore);
    activity.setDone(row.doneBefore);
    HeldWork work;
    if (row.fails)
        *work.failure = std::make_exception_ptr(VudiError(fresh));

    QCoro::Task<void> run = activity.run(row.success, row.keeping, work.work());
    EXPECT_TRUE(activity.busy());
    EXPECT_EQ(activity.problem(), row.problemDuring);
    EXPECT_EQ(activity.done(), row.doneDuring);
    work.release->fire();
    awaitTask(std::move(run));

    EXPECT_FALSE(activity.busy());
    EXPECT_EQ(activity.problem(), row.problemAfter);
    EXPECT_EQ(activity.done(), row.doneAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ActivityRunTest,
    testing::Values(ActivityRow{"success_message_sets_done", std::nullopt, std::nullopt, false,
                                saved, false, std::nullopt, saved, std::nullopt, std::nullopt},
                    ActivityRow{"not_keeping_clears_old_lines_even_without_message", old, saved,
                                false, std::nullopt, false, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt},
                    ActivityRow{"keeping_keeps_done_during_and_after", std::nullopt, saved, true,
                                std::nullopt, false, std::nullopt, saved, std::nullopt, saved},
                    ActivityRow{"keeping_failure_keeps_the_old_problem", old, std::nullopt, true,
                                std::nullopt, true, old, std::nullopt, old, std::nullopt},
                    ActivityRow{"keeping_failure_without_problem_shows_the_new_one", std::nullopt,
                                std::nullopt, true, std::nullopt, true, fresh, std::nullopt,
                                std::nullopt, std::nullopt},
                    ActivityRow{"not_keeping_failure_replaces_the_problem", old, saved, false,
                                saved, true, fresh, std::nullopt, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<ActivityRow>& info) { return std::string(info.param.name); });

TEST(ActivityTest, HasNoBusyGuardAndTheFirstRunToEndClearsBusy)
{
    Activity activity;
    HeldWork first;
    HeldWork second;
    QCoro::Task<void> one = activity.run(std::nullopt, false, first.work());
    QCoro::Task<void> two = activity.run(std::nullopt, false, second.work());
    EXPECT_EQ(*second.runs, 1);
    second.release->fire();
    awaitTask(std::move(two));
    EXPECT_FALSE(activity.busy());
    first.release->fire();
    awaitTask(std::move(one));
}

TEST(ActivityTest, ACancellationBecomesTheProblem)
{
    Activity activity;
    awaitTask(activity.run(saved, false, failingWith(std::make_exception_ptr(Cancelled()))));
    EXPECT_EQ(activity.problem(), QStringLiteral("The operation was cancelled."));
    EXPECT_FALSE(activity.done());
    awaitTask(activity.run(saved, false, [] { return succeed(); }));
    EXPECT_FALSE(activity.problem());
    EXPECT_EQ(activity.done(), saved);
}
