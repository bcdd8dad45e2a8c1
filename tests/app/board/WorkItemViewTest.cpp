/*
 * Exercises the view behind one work item's page against a scripted server: the requests its
 * actions send, the controls and decision texts it derives from the item's flags, and what
 * reloading, stopping and closing do. A test builds a view from a JSON item, scripts replies for
 * that item's paths, calls the view, waits for it to settle and then looks at the recorded writes.
 * The item given to the view and the item the server answers with are set separately, so a test
 * can let the two differ. Board reloads are counted in the fixture through a callback handed to
 * the view.
 */
#include "app/board/WorkItemView.h"
#include "tests/app/board/BoardFixture.h"

namespace WorkItemViewTestLocal {

class WorkItemViewTest : public BoardFixture
{
protected:
    // The callback captures the fixture, not the view, so a reload is still counted after a test
    // has destroyed the view.
    std::unique_ptr<WorkItemView> makeView(const QJsonObject& item)
    {
        return std::make_unique<WorkItemView>(request, Record(item), std::nullopt,
                                              [this] { return boardReload(); });
    }

    QCoro::Task<void> boardReload()
    {
        // Nothing is awaited here, so the task is complete as soon as the count has gone up.
        ++boardReloads;
        co_return;
    }

    // The path is fixed to the first item id whatever id the given item carries. Without events
    // the reply still holds an empty list.
    void answerItem(const QJsonObject& item, const QList<QJsonObject>& events = {})
    {
        vudi.on("GET", u"/api/work-items/"_s + itemId(1),
                FakeReply::json(200, QJsonObject{{u"item"_s, item}, {u"events"_s, array(events)}}));
    }

    int boardReloads = 0;
};

struct ActionRow
{
    const char* name;
    BoardAction action;
    // Key set to true in the item's "can" object. It can differ from the row's name: start needs
    // "accept" and proceed needs "continue".
    const char* flag;
    QString path;
    // Expected JSON of the POST once any requestKey has been taken out.
    QJsonObject body;
    // Problem shown when the flag is missing from the item.
    QString refusal;
};

class WorkItemActionTest : public WorkItemViewTest, public testing::WithParamInterface<ActionRow>
{};

// Sends the same action from two views. The refused one goes first because writes and board
// reloads add up over the whole test: the empty list after it proves that it sent nothing.
TEST_P(WorkItemActionTest, EachActionSendsItsRequestOnlyWhileTheServerAllowsIt)
{
    const ActionRow& row = GetParam();
    // No revision is set here, so the 4 that the control rows expect is the one workItem() fills
    // in.
    const QJsonObject allowed =
        workItem(1, u"working"_s,
                 {{u"requesterId"_s, accountId},
                  {u"can"_s, QJsonObject{{QString::fromLatin1(row.flag), true}}}});
    answerItem(allowed);
    vudi.on("POST", u"/api/work-items/"_s + itemId(1) + row.path,
            FakeReply::json(200, QJsonObject{}));

    // An item without any "can" flags has to refuse each row's action.
    const auto refused = makeView(workItem(1, u"working"_s));
    refused->send(row.action);
    ASSERT_TRUE(waitUntil([&] { return !refused->busy(); }));
    EXPECT_EQ(refused->problem(), row.refusal);
    EXPECT_TRUE(writes().isEmpty());

    const auto view = makeView(allowed);
    // The draft is set for each row, not just for the answer. This shows that success empties it
    // whatever the action was, and that the answer row sends the text carried by the action
    // instead of this draft.
    view->setAnswer(u"kept until success"_s);
    view->send(row.action);
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    EXPECT_EQ(view->problem(), std::nullopt);
    EXPECT_EQ(writes(), QStringList{u"POST /api/work-items/"_s + itemId(1) + row.path});
    QJsonObject body = lastBody();
    // The test can't know the key beforehand, so only its length is checked: 36 is a UUID with
    // hyphens and without braces. It is then removed so that the rest can be compared as a whole.
    if (body.contains(u"requestKey"_s)) {
        EXPECT_EQ(body.value(u"requestKey"_s).toString().size(), 36);
        body.remove(u"requestKey"_s);
    }
    EXPECT_EQ(body, row.body);
    EXPECT_TRUE(view->answer().isEmpty());
    // Two views ran but only one reload is counted, so a refusal leaves the board alone.
    EXPECT_EQ(boardReloads, 1);
}

// Body shared by the rows that post to /control. The 4 has to match the revision of the items
// built in the tests above.
QJsonObject control(const QString& action)
{
    return {{u"action"_s, action}, {u"expectedRevision"_s, 4}};
}

const QString unavailable = u"This action is no longer available."_s;

// Allowing changes and keeping read-only hang on one flag and differ only in the action sent,
// allow_write or deny_write. The answer row passes text with spaces and a newline around it and
// expects it trimmed. Row names become part of the test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Actions, WorkItemActionTest,
    testing::Values(ActionRow{"start",
                              BoardAction::start(),
                              "accept",
                              u"/accept"_s,
                              {},
                              u"This offer can no longer be started."_s},
                    ActionRow{"dismiss",
                              BoardAction::dismiss(),
                              "dismiss",
                              u"/dismiss"_s,
                              {},
                              u"This offer can no longer be dismissed."_s},
                    ActionRow{"stop", BoardAction::stop(), "stop", u"/control"_s,
                              control(u"stop"_s), unavailable},
                    ActionRow{"retry", BoardAction::retry(), "retry", u"/control"_s,
                              control(u"retry"_s), unavailable},
                    ActionRow{"allowChanges", BoardAction::allowChanges(), "allowWrite",
                              u"/control"_s, control(u"allow_write"_s), unavailable},
                    ActionRow{"keepReadOnly", BoardAction::keepReadOnly(), "allowWrite",
                              u"/control"_s, control(u"deny_write"_s), unavailable},
                    ActionRow{"proceed", BoardAction::proceed(), "continue", u"/control"_s,
                              control(u"continue"_s), unavailable},
                    ActionRow{"askToStop",
                              BoardAction::askToStop(),
                              "askToStop",
                              u"/ask-to-stop"_s,
                              {},
                              u"Only members can ask to stop this work."_s},
                    ActionRow{"notHelpful",
                              BoardAction::notHelpful(),
                              "notHelpful",
                              u"/not-helpful"_s,
                              {},
                              u"This result can no longer be marked."_s},
                    ActionRow{"answer", BoardAction::answer(u"  Use the blue one\n"_s), "answer",
                              u"/control"_s,
                              with(control(u"answer"_s), {{u"text"_s, u"Use the blue one"_s}}),
                              unavailable}),
    [](const testing::TestParamInfo<ActionRow>& info) { return std::string(info.param.name); });

// Seven flags give six controls: allowWrite adds none here, as it belongs to the decision. The
// order is the view's own, with Stop last.
TEST_F(WorkItemViewTest, ControlsFollowTheCanFlagsInTheirOrder)
{
    // A flag the view has no control for adds nothing, even when true.
    const auto none =
        makeView(workItem(1, u"working"_s, {{u"can"_s, QJsonObject{{u"bump"_s, true}}}}));
    EXPECT_TRUE(none->controls().isEmpty());
    const auto all = makeView(workItem(1, u"working"_s,
                                       {{u"can"_s, QJsonObject{{u"stop"_s, true},
                                                               {u"accept"_s, true},
                                                               {u"notHelpful"_s, true},
                                                               {u"retry"_s, true},
                                                               {u"dismiss"_s, true},
                                                               {u"askToStop"_s, true},
                                                               {u"allowWrite"_s, true}}}}));
    // The destructive mark is folded into the title as "!", so one comparison covers order,
    // wording and mark.
    QStringList titles;
    for (const WorkItemView::Control& control : all->controls())
        titles.append(control.title + (control.destructive ? u"!"_s : QString()));
    EXPECT_EQ(titles, (QStringList{u"Start"_s, u"Dismiss"_s, u"Retry"_s, u"Ask to stop"_s,
                                   u"Not helpful"_s, u"Stop!"_s}));
}

// Both items carry the same flags and differ in who asked, so a flag alone isn't enough to offer
// an answer.
TEST_F(WorkItemViewTest, TheDecisionOffersAnswersOnlyToTheRequester)
{
    const QJsonObject can{{u"answer"_s, true}, {u"allowWrite"_s, true}, {u"continue"_s, true}};
    const auto theirs = makeView(
        workItem(1, u"needs_input"_s,
                 {{u"requesterId"_s, itemId(9)}, {u"question"_s, u"Which?"_s}, {u"can"_s, can}}));
    // Whether a decision is pending follows the state, not the reader: it holds for a stranger's
    // item too, and the working item at the end has none.
    EXPECT_TRUE(theirs->decides());
    EXPECT_EQ(theirs->decisionHeader(), u"Waiting on the requester"_s);
    EXPECT_FALSE(theirs->answers() || theirs->allowsWrite() || theirs->continues());

    const auto mine =
        makeView(workItem(1, u"needs_input"_s, {{u"requesterId"_s, accountId}, {u"can"_s, can}}));
    EXPECT_EQ(mine->decisionHeader(), u"Needs your answer"_s);
    EXPECT_TRUE(mine->answers() && mine->allowsWrite() && mine->continues());
    EXPECT_EQ(mine->askedBy(), u"You"_s);
    // The two checks treat blanks differently. Spaces and tabs alone can't be replied with, while
    // bare newlines pass canReply() and are refused only on sending, which leaves the draft as it
    // was.
    mine->setAnswer(u" \t "_s);
    EXPECT_FALSE(mine->canReply());
    mine->setAnswer(u"\n\n"_s);
    EXPECT_TRUE(mine->canReply());
    mine->send(BoardAction::answer(mine->answer()));
    ASSERT_TRUE(waitUntil([&] { return !mine->busy(); }));
    EXPECT_EQ(mine->problem(), u"Write an answer."_s);
    EXPECT_EQ(mine->answer(), u"\n\n"_s);
    EXPECT_FALSE(makeView(workItem(1, u"working"_s))->decides());
}

// Of 40 events, numbers 0, 8, 16, 24 and 32 are private, which leaves 35. The last thirty of those
// skip 1 to 5 and begin at event_6. Cutting to thirty before dropping would leave only 27.
TEST_F(WorkItemViewTest, TheTimelineDropsPrivateEventsAndKeepsTheLastThirty)
{
    QList<QJsonObject> events;
    for (int n = 0; n < 40; ++n)
        events.append({{u"kind"_s, u"event_%1"_s.arg(n)}, {u"private"_s, n % 8 == 0}});
    answerItem(workItem(1, u"working"_s, {{u"title"_s, u"Fresh"_s}}), events);
    const auto view = makeView(workItem(1, u"working"_s));
    view->reload();
    ASSERT_TRUE(waitUntil([&] { return !view->events().isEmpty(); }));
    EXPECT_EQ(view->item().text(u"title"_s), u"Fresh"_s);
    ASSERT_EQ(view->events().size(), 30);
    EXPECT_EQ(view->events().first().text(u"kind"_s), u"event_6"_s);
    EXPECT_EQ(view->events().last().text(u"kind"_s), u"event_39"_s);

    // The record has no field besides its kind and actor kind, so the value shown is the actor
    // kind.
    const Record needsInput(
        QJsonObject{{u"kind"_s, u"needs_input"_s}, {u"actorKind"_s, u"agent"_s}});
    EXPECT_EQ(WorkItemView::eventLabel(needsInput), u"Needs Input"_s);
    EXPECT_EQ(WorkItemView::eventValue(needsInput), u"Agent"_s);
}

// The page holds revision 4 while the server already has 9. Asking to stop keeps the record of
// that moment, so the confirmation sends 4 even though a reload came in between.
TEST_F(WorkItemViewTest, StopConfirmsAndStopsTheRecordHeldWhenAsked)
{
    const QJsonObject asked =
        workItem(1, u"working"_s, {{u"can"_s, QJsonObject{{u"stop"_s, true}}}, {u"revision"_s, 4}});
    answerItem(with(asked, {{u"revision"_s, 9}}));
    vudi.on("POST", u"/api/work-items/"_s + itemId(1) + u"/control"_s,
            FakeReply::json(200, QJsonObject{}));
    // A null number reads as 0, which gives "#0" in the title.
    const auto view = makeView(with(asked, {{u"number"_s, QJsonValue()}}));
    view->askStop();
    EXPECT_EQ(view->stopTitle(), u"Stop #0 Task 1?"_s);
    EXPECT_TRUE(writes().isEmpty());
    view->reload();
    ASSERT_TRUE(waitUntil([&] { return view->item().number(u"revision"_s) == 9; }));
    view->confirmStop();
    // Waiting for the write as well keeps the wait from ending before the POST is recorded.
    ASSERT_TRUE(waitUntil([&] { return !view->busy() && !writes().isEmpty(); }));
    EXPECT_EQ(lastBody().value(u"expectedRevision"_s).toInt(), 4);
    EXPECT_FALSE(view->stopping());
}

TEST_F(WorkItemViewTest, AClosedPageStillFinishesItsActionAndReloadsTheBoard)
{
    const QJsonObject item =
        workItem(1, u"working"_s, {{u"can"_s, QJsonObject{{u"retry"_s, true}}}});
    answerItem(item);
    vudi.on("POST", u"/api/work-items/"_s + itemId(1) + u"/control"_s,
            FakeReply::json(200, QJsonObject{}));
    auto view = makeView(item);
    view->send(BoardAction::retry());
    // The view goes away right after sending, before the test waits for anything. The running
    // action must therefore not depend on the view being alive.
    view.reset();
    // No view is left to ask whether it is busy, so the reload count is what marks the end.
    ASSERT_TRUE(waitUntil([&] { return boardReloads == 1; }));
    EXPECT_EQ(writes().size(), 1);
}

} // namespace WorkItemViewTestLocal
