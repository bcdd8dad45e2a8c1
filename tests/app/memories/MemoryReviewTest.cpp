/*
 * Checks the review queue of `MemoriesView`: which question and answers an item gets, what a
 * decision posts, and what the page holds afterwards. The fixture queues page replies and a reply
 * to the review POST, then the tests run decisions to completion and compare the recorded requests
 * with the view's state. A decision ends in a fresh page read whether it was accepted, refused by
 * the server or never sent, so the replies for that reload have to be registered before `decide()`
 * runs.
 */
#include "tests/app/memories/MemoriesFixture.h"
#include "tests/support/AwaitTask.h"

namespace MemoryReviewTestLocal {

// The memory carries revision 4, which the decision tests expect back in the posted body. `other`
// is left out entirely when absent, so such an item has no key at all instead of a null one.
QJsonObject reviewItem(const QString& reason, bool byAgent, std::optional<QJsonObject> other)
{
    QJsonObject item{{u"reason"_s, reason},
                     {u"byAgent"_s, byAgent},
                     {u"memory"_s, memoryFields(firstId, u"Likes tea"_s, 4)}};
    if (other)
        item.insert(u"other"_s, *other);
    return item;
}

class MemoryReviewTest : public MemoriesFixture
{
protected:
    MemoryReviewTest()
    {
        // `view` is already built when this body runs, because default member initializers come
        // first. The replies need only be in place before a test starts a load or a decision.
        answerPage({}, {}, {reviewItem(u"update"_s, false, std::nullopt)});
        vudi.on("POST", reviewPath, FakeReply::json(200, QJsonObject{}));
    }

    const QString reviewPath = u"/api/memories/"_s + firstId + u"/review"_s;
    std::unique_ptr<MemoriesView> view = makeView();
};

TEST_F(MemoryReviewTest, EachItemGetsItsQuestionAndAnswersWithTheReportListAsFallback)
{
    // A known reason wins over `byAgent`: "forget" from an agent still asks "Still true?". An
    // unlisted reason such as "stale" gets the agent wording, or "Keep this?" when no agent was
    // involved, and both fall back to keep and forget.
    const struct
    {
        const char* reason;
        bool byAgent;
        QString question;
        QStringList answers;
    } cases[] = {
        {"update", false, u"Update this memory?"_s, {u"replace"_s, u"keep_both"_s, u"dismiss"_s}},
        {"conflict",
         false,
         u"These two disagree"_s,
         {u"keep_newer"_s, u"keep_older"_s, u"keep_both"_s}},
        {"duplicate", false, u"Same thing twice"_s, {u"merge"_s, u"keep_both"_s}},
        {"forget", true, u"Still true?"_s, {u"forget"_s, u"keep"_s}},
        {"report", false, u"Keep this?"_s, {u"keep"_s, u"forget"_s}},
        {"stale", true, u"An agent reported this"_s, {u"keep"_s, u"forget"_s}},
        {"", false, u"Keep this?"_s, {u"keep"_s, u"forget"_s}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.reason);
        const Record item(
            reviewItem(QString::fromLatin1(entry.reason), entry.byAgent, std::nullopt));
        EXPECT_EQ(MemoriesView::question(item), entry.question);
        QStringList actions;
        for (const MemoryAction::Choice& choice : MemoriesView::answers(item))
            actions.append(choice.action);
        EXPECT_EQ(actions, entry.answers);
    }
}

TEST_F(MemoryReviewTest, SendsTheOtherRevisionOnlyForAnswersAboutBothMemories)
{
    const QJsonObject other{{u"content"_s, u"Likes coffee"_s}, {u"revision"_s, 7}};
    // Answers that weigh both memories carry the other one's revision, here 7. Without another
    // memory, "keep_newer" sends 1 instead of dropping the field, while "keep_both" omits it even
    // when the other memory is there.
    const struct
    {
        const char* action;
        std::optional<QJsonObject> other;
        std::optional<int> otherRevision;
    } cases[] = {
        {"replace", other, 7},
        {"keep_newer", other, 7},
        {"keep_older", other, 7},
        {"merge", other, 7},
        {"keep_newer", std::nullopt, 1},
        {"keep_both", other, std::nullopt},
        {"dismiss", other, std::nullopt},
        {"keep", other, std::nullopt},
        {"forget", other, std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.action);
        const Record item(reviewItem(u"conflict"_s, false, entry.other));
        awaitTask(view->decide(QString::fromLatin1(entry.action), item.object(u"memory"_s),
                               item.object(u"other"_s)));
        QJsonObject expected{{u"action"_s, QString::fromLatin1(entry.action)}, {u"revision"_s, 4}};
        if (entry.otherRevision)
            expected.insert(u"otherRevision"_s, *entry.otherRevision);
        // Requests pile up over the loop, so the last one belongs to the current case.
        EXPECT_EQ(body(vudi.requestsTo(reviewPath).back()), expected);
    }
}

TEST_F(MemoryReviewTest, ADecisionReloadsTheQueueKeepingSavedOrTheProblemButNotTheSearch)
{
    matches = {memoryFields(firstId, u"Likes tea"_s)};
    answerPage({}, {}, {reviewItem(u"update"_s, false, std::nullopt)});
    view->setQuery(u"tea"_s);
    awaitTask(view->search(false));
    awaitTask(view->page(false, false));
    ASSERT_EQ(view->review().size(), 1);

    // An empty queue is served from here on, so the item can vanish from `review()` only through a
    // reload.
    answerPage({}, {}, {});
    awaitTask(view->decide(u"dismiss"_s, Record(memoryFields(firstId, u"Likes tea"_s)), Record()));
    EXPECT_EQ(view->done(), u"Saved"_s);
    EXPECT_TRUE(view->review().isEmpty());
    const QList<FakeRequest> sent = reads();
    // One read each for the search, the page load and the reload after the decision. The last has
    // no `q` although the query "tea" was set before.
    EXPECT_EQ(sent.size(), 3);
    EXPECT_FALSE(sent.back().query.contains(u"q"_s));

    // The refusal must survive the reload that follows it: the new item arrives with the fourth
    // read, and the server's message is still there.
    answerPage({}, {}, {reviewItem(u"forget"_s, false, std::nullopt)});
    vudi.on("POST", reviewPath, FakeReply::error(409, u"Already decided."_s, u"conflict"_s));
    awaitTask(view->decide(u"keep"_s, Record(memoryFields(firstId, u"Likes tea"_s)), Record()));
    EXPECT_EQ(view->problem(), u"Already decided."_s);
    EXPECT_EQ(view->review().size(), 1);
    EXPECT_EQ(reads().size(), 4);
}

TEST_F(MemoryReviewTest, AnItemWithoutAMemoryIsRefusedAndTheQueueStillReloads)
{
    // An empty record gives no id to post to, so no POST goes out, yet the page is read once.
    awaitTask(view->decide(u"keep"_s, Record(), Record()));
    EXPECT_EQ(view->problem(), u"Reload the memories."_s);
    EXPECT_TRUE(vudi.requestsTo(reviewPath).isEmpty());
    EXPECT_EQ(reads().size(), 1);
}

} // namespace MemoryReviewTestLocal
