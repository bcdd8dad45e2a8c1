/*
 * Checks when a SheetHost may close and which title it bears, along with the Problem and
 * ActivityRows views. A widget inside a sheet can hold it through PageHold, because of a run in
 * progress or unsaved text; reject, close and leaveSheet respect that hold, while closeSheet goes
 * past it. A sheet made without a title takes the one of the page on top of its NavigationStack,
 * or of a titled page shown over that, and keeps it up to date.
 */
#include "app/kit/SheetHost.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/PageHold.h"
#include "app/kit/PageTitle.h"
#include "app/kit/Problem.h"
#include "app/kit/ScreenActivity.h"
#include "client/async/Wakeup.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The pointer is passed by value, so the suspended coroutine keeps the wakeup alive by itself.
QCoro::Task<void> waitFor(std::shared_ptr<Wakeup> release)
{
    co_await release->wait();
}

} // namespace

TEST(SheetHostTest, RefusesToCloseWhileAPageInsideIsHeld)
{
    // Declared before the host, so it is destroyed after it. A Qt parent that goes first deletes
    // its children, and the host lives on the stack.
    QWidget window;
    ScreenActivity activity;
    auto* content = new QWidget;
    // The page sits two levels below the content, so the sheet has to find a hold anywhere beneath
    // it and not just on the content itself.
    auto* page = new QWidget(new QWidget(content));
    PageHold::of(page).follow(&activity);
    SheetHost host(content, QStringLiteral("Sheet"), &window);
    host.show();

    auto release = std::make_shared<Wakeup>();
    activity.run([release] { return waitFor(release); });
    host.reject();
    EXPECT_TRUE(host.isVisible());
    // A false result means that the window refused the close event.
    EXPECT_FALSE(host.close());
    leaveSheet(page);
    EXPECT_TRUE(host.isVisible());

    release->fire();
    // The same call that was refused above now closes the sheet, because the hold ended with the
    // run.
    host.reject();
    EXPECT_FALSE(host.isVisible());
}

TEST(SheetHostTest, DoneWaitsForUnsavedTextAndThenClosesAsTheScreenWould)
{
    QWidget window;
    auto* content = new QWidget;
    auto* editor = new QWidget(content);
    SheetHost host(content, QStringLiteral("Sheet"), &window);
    int closings = 0;
    // The closer takes over the closing. This one just counts, so the test sees how often the
    // sheet would have been closed.
    host.setCloser([&closings] { ++closings; });
    host.show();

    PageHold::of(editor).setUnsaved(true);
    leaveSheet(editor);
    EXPECT_EQ(closings, 0);
    PageHold::of(editor).setUnsaved(false);
    leaveSheet(editor);
    // Exactly 1: the request refused while the text was unsaved is not kept and carried out later
    // on top of this one.
    EXPECT_EQ(closings, 1);
}

TEST(SheetHostTest, TheScreenClosesItsOwnSheetEvenWhileHeld)
{
    QWidget window;
    auto* content = new QWidget;
    auto* inner = new QLabel(content);
    PageHold::of(inner).setBusy(true);
    SheetHost host(content, QStringLiteral("Sheet"), &window);
    host.show();
    // Unlike leaveSheet, this does not ask the hold: the sheet closes although the label inside it
    // is marked busy.
    closeSheet(inner);
    EXPECT_FALSE(host.isVisible());
}

TEST(SheetHostTest, CloseSheetOutsideASheetDoesNothing)
{
    QWidget lone;
    lone.show();
    // The widget is a window itself but has no sheet around it, and it must not be closed in the
    // sheet's place.
    closeSheet(&lone);
    EXPECT_TRUE(lone.isVisible());
}

TEST(KitViewsTest, ProblemShowsPlainTextAndTakesNoSpaceWithoutText)
{
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    auto* problem = new Problem(&screen);
    layout->addWidget(problem);
    screen.show();
    EXPECT_TRUE(problem->isHidden());

    problem->setText(QStringLiteral("<b>not bold</b>"));
    EXPECT_FALSE(problem->isHidden());
    EXPECT_EQ(problem->textFormat(), Qt::PlainText);
    EXPECT_EQ(problem->text(), QStringLiteral("<b>not bold</b>"));

    problem->setText(QString());
    // An empty text still counts as a text and keeps the line up; just a missing value hides it.
    EXPECT_FALSE(problem->isHidden());
    problem->setText(std::nullopt);
    EXPECT_TRUE(problem->isHidden());
}

TEST(KitViewsTest, ActivityRowsShowOnlyWhatTheRunnerHolds)
{
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    ScreenActivity activity;
    auto* rows = new ActivityRows(activity, &screen);
    layout->addWidget(rows);
    screen.show();
    auto* progress = rows->findChild<QProgressBar*>(QStringLiteral("activity-progress"));
    auto* problem = rows->findChild<Problem*>(QStringLiteral("activity-problem"));
    auto* done = rows->findChild<QWidget*>(QStringLiteral("activity-done"));
    auto* doneText = rows->findChild<QLabel*>(QStringLiteral("activity-done-text"));
    // Stops the test if one of the named parts is not found, before the pointers are used.
    ASSERT_TRUE(progress && problem && done && doneText);
    // The rows hide as a whole when the runner is idle and holds neither line, so they take no
    // space on the screen.
    EXPECT_TRUE(rows->isHidden());

    activity.setBusy(true);
    EXPECT_FALSE(rows->isHidden());
    EXPECT_FALSE(progress->isHidden());
    EXPECT_TRUE(problem->isHidden());
    EXPECT_TRUE(done->isHidden());

    activity.setBusy(false);
    activity.setProblem(QStringLiteral("<i>Nope.</i>"));
    activity.setDone(QStringLiteral("Saved"));
    // Once idle, the progress bar goes, while the problem and the done line can stand side by
    // side.
    EXPECT_TRUE(progress->isHidden());
    EXPECT_EQ(problem->text(), QStringLiteral("<i>Nope.</i>"));
    EXPECT_EQ(problem->textFormat(), Qt::PlainText);
    EXPECT_FALSE(done->isHidden());
    EXPECT_EQ(doneText->text(), QStringLiteral("Saved"));
    EXPECT_EQ(doneText->textFormat(), Qt::PlainText);

    activity.setProblem(std::nullopt);
    activity.setDone(std::nullopt);
    EXPECT_TRUE(rows->isHidden());
}

TEST(SheetHostTest, ASheetWithoutATitleFollowsThePageItShows)
{
    QWidget window;
    auto* content = new QWidget;
    auto* stack = new NavigationStack(content);
    (new QVBoxLayout(content))->addWidget(stack);
    stack->push(new QWidget, QStringLiteral("Computers"));
    // The empty title makes the sheet follow the stack. The first page was pushed before the sheet
    // existed, so its title has to be picked up when the sheet is made.
    SheetHost host(content, QString(), &window);
    host.show();
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Computers"));

    auto* studio = new QWidget;
    stack->push(studio, QStringLiteral("Studio"));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Studio"));
    // Renaming the page on top must reach the window without another push.
    stack->setTitle(studio, QStringLiteral("Studio Mac"));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Studio Mac"));
    // A page with a title of its own, shown on top, names the sheet; a message box over it not.
    auto* form = new QWidget(studio);
    form->show();
    PageTitle::set(*form, QStringLiteral("New Pi session"));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("New Pi session"));
    // The dialog flag makes this child a window of its own, so its title belongs to itself and not
    // to the sheet.
    auto* box = new QWidget(form, Qt::Dialog);
    box->show();
    PageTitle::set(*box, QStringLiteral("Velquarin"));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("New Pi session"));

    stack->back();
    // The form was a child of the Studio page, so going back takes its title away too and the
    // first page names the sheet again.
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Computers"));
}

TEST(SheetHostTest, ASheetGivenATitleKeepsIt)
{
    QWidget window;
    auto* stack = new NavigationStack;
    stack->push(new QWidget, QStringLiteral("Computers"));
    SheetHost host(stack, QStringLiteral("Review changes"), &window);
    // Pushed after the sheet was made: a title given at the start wins over later pages.
    stack->push(new QWidget, QStringLiteral("Studio"));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Review changes"));
}
