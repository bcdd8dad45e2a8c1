/*
 * Drives the memories view against a fake server and checks its state together with the requests
 * it sent. Loading, searching, remembering, forgetting, undoing and editing are covered, for
 * personal memories and for a project's. Writes are followed by a reload, so the tests count GET
 * requests to know when the view has settled. Replies registered later replace earlier ones for
 * the same route, which is how a test changes the server's answer halfway.
 */
#include "tests/app/memories/MemoriesFixture.h"
#include "tests/support/AwaitTask.h"

namespace MemoriesViewTestLocal {

class MemoriesViewTest : public MemoriesFixture
{
protected:
    // Gives each write on the first memory a successful answer; tests that need a failure or a
    // held reply register their own over it.
    MemoriesViewTest()
    {
        answerPage({memoryFields(firstId, u"Likes green tea"_s)});
        vudi.on("POST", u"/api/memories"_s, FakeReply::json(200, QJsonObject{}));
        vudi.on("POST", u"/api/memories/"_s + firstId + u"/restore"_s,
                FakeReply::json(200, QJsonObject{}));
        vudi.on("DELETE", u"/api/memories/"_s + firstId, FakeReply::json(200, QJsonObject{}));
        vudi.on("PATCH", u"/api/memories/"_s + firstId, FakeReply::json(200, QJsonObject{}));
    }

    // Waits for the write and the reload that follows it.
    void settleAfter(qsizetype readsBefore, qsizetype readsAdded = 1)
    {
        // Being idle isn't enough, because the reload's GET has to be counted as well. readsBefore
        // is the number of GETs before the write: after one page load, settleAfter(1) waits for
        // the second GET.
        ASSERT_TRUE(
            waitUntil([&] { return !view->busy() && reads().size() >= readsBefore + readsAdded; }));
    }

    // Created once the base class has set up api, and destroyed before the base closes it.
    // Creating the view sends no request.
    std::unique_ptr<MemoriesView> view = makeView();
};

TEST_F(MemoriesViewTest, PagesOfFiftyAppendOnLoadMoreAndKeepTheReview)
{
    const QJsonObject item{{u"reason"_s, u"forget"_s},
                           {u"memory"_s, memoryFields(firstId, u"A"_s)}};
    // The cursor decides the page: "c2" gets the last one, which has no next and an empty review;
    // other requests get the first.
    vudi.on("GET", u"/api/memories"_s, [item](const FakeRequest& request) {
        if (request.query.value(u"cursor"_s) == u"c2"_s)
            return FakeReply::json(
                200, QJsonObject{{u"memories"_s, array({memoryFields(secondId, u"B"_s)})},
                                 {u"review"_s, QJsonArray()}});
        return FakeReply::json(200,
                               QJsonObject{{u"memories"_s, array({memoryFields(firstId, u"A"_s)})},
                                           {u"next"_s, u"c2"_s},
                                           {u"review"_s, array({item})}});
    });
    awaitTask(view->page(false, false));
    EXPECT_EQ(contents(view->memories()), QStringList{u"A"_s});
    EXPECT_EQ(view->next(), u"c2"_s);
    EXPECT_EQ(view->review().size(), 1);

    awaitTask(view->page(true, false));
    // Loading more appends to A instead of replacing it.
    EXPECT_EQ(contents(view->memories()), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_TRUE(view->next().isEmpty());
    // The second page's empty review must not wipe the item that came with the first.
    EXPECT_EQ(view->review().size(), 1);
    const QList<FakeRequest> sent = reads();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].query, (QMap<QString, QString>{{u"limit"_s, u"50"_s}}));
    EXPECT_EQ(sent[1].query,
              (QMap<QString, QString>{{u"limit"_s, u"50"_s}, {u"cursor"_s, u"c2"_s}}));
}

TEST_F(MemoriesViewTest, ShowsNothingRememberedOnlyOnceIdle)
{
    // Holding the answer keeps the view busy with an empty list, the state in which it must not
    // yet claim that nothing is remembered.
    vudi.on("GET", u"/api/memories"_s,
            FakeReply::json(200, QJsonObject{{u"memories"_s, QJsonArray()}}).held());
    view->reload();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    EXPECT_FALSE(view->showsNothingRemembered());
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !view->busy(); }));
    EXPECT_TRUE(view->showsNothingRemembered());
}

TEST_F(MemoriesViewTest, OnlyTheNewestFirstPageLoadWritesItsAnswer)
{
    vudi.on(
        "GET", u"/api/memories"_s,
        FakeReply::json(200, QJsonObject{{u"memories"_s, array({memoryFields(firstId, u"Old"_s)})}})
            .held());
    view->reload();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // The held request keeps its old answer; only requests from here on get "New", and at once. So
    // the second load finishes before the first.
    answerPage({memoryFields(secondId, u"New"_s)});
    awaitTask(view->page(false, false));
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return reads().size() == 2 && vudi.heldCount() == 0; }));
    // That the late answer is ignored can't be waited for, so the event loop gets twenty rounds in
    // which the old answer could still arrive and do harm.
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents();
    EXPECT_EQ(contents(view->memories()), QStringList{u"New"_s});
}

TEST_F(MemoriesViewTest, SearchesTheFirst2000CharactersAndABlankQueryClearsWithoutARequest)
{
    // Has to be set before answerPage, which copies the matches into its reply.
    matches = {memoryFields(secondId, u"Tea"_s)};
    answerPage({memoryFields(firstId, u"Likes green tea"_s)});
    // Trimming comes before cutting: of 2,504 characters the four spaces go, and 2,000 of the
    // 2,500 letters are sent. Cutting first would leave only 1,998. The two-byte letter shows that
    // the limit counts characters, not UTF-8 bytes.
    const QString longQuery = u"  "_s + QString(2'500, u'é') + u"  "_s;
    view->setQuery(longQuery);
    awaitTask(view->search(false));
    ASSERT_EQ(reads().size(), 1);
    EXPECT_EQ(reads()[0].query, (QMap<QString, QString>{{u"q"_s, QString(2'000, u'é')}}));
    ASSERT_TRUE(view->results());
    EXPECT_EQ(contents(*view->results()), QStringList{u"Tea"_s});

    view->setQuery(u" \n "_s);
    awaitTask(view->search(false));
    // A blank query drops the results, and the read count stays at one.
    EXPECT_FALSE(view->results());
    EXPECT_EQ(reads().size(), 1);

    view->setQuery(u"tea"_s);
    awaitTask(view->search(false));
    ASSERT_TRUE(view->results());
    // Emptying the query drops the results at once, without a call to search.
    view->setQuery(QString());
    EXPECT_FALSE(view->results());
    EXPECT_EQ(reads().size(), 2);
}

TEST_F(MemoriesViewTest, RememberClearsOnlyAnUnchangedDraftAndRefusesOverlongText)
{
    view->setDraft(u" \n\t"_s);
    EXPECT_FALSE(view->canRemember());

    // One character over the limit of 4,000.
    const QString overlong = QString(4'001, u'a');
    view->setDraft(overlong);
    view->remember();
    // The refused text sends no write, yet a page load still follows, so this waits for the first
    // GET.
    settleAfter(0);
    EXPECT_EQ(view->problem(), u"Write the memory (up to 4,000 characters)."_s);
    EXPECT_EQ(view->draft(), overlong);
    EXPECT_TRUE(writes().isEmpty());

    view->setDraft(u"Likes tea"_s);
    view->remember();
    settleAfter(reads().size());
    EXPECT_EQ(view->draft(), QString());
    EXPECT_EQ(view->done(), u"Remembered"_s);

    // The held reply leaves time to change the draft while the write is on its way.
    vudi.on("POST", u"/api/memories"_s, FakeReply::json(200, QJsonObject{}).held());
    view->setDraft(u"Likes coffee"_s);
    const qsizetype before = reads().size();
    view->remember();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    view->setDraft(u"Likes coffee, black"_s);
    vudi.releaseAll();
    settleAfter(before);
    // The draft no longer equals the text that was sent, so success must not clear it.
    EXPECT_EQ(view->draft(), u"Likes coffee, black"_s);
    QJsonObject sent;
    // Several POSTs have gone to this path; the loop ends with the last one, which must carry the
    // text as it was when remember was called.
    for (const FakeRequest& request : vudi.requestsTo(u"/api/memories"_s))
        if (request.method == "POST")
            sent = body(request);
    EXPECT_EQ(sent, (QJsonObject{{u"content"_s, u"Likes coffee"_s}}));
}

TEST_F(MemoriesViewTest, ForgetOffersUndoThatRestoresByTheForgottenId)
{
    awaitTask(view->page(false, false));
    // A copy, since the reload after the write replaces the list.
    const Record memory = view->memories().first();
    view->forget(memory);
    settleAfter(1);
    EXPECT_EQ(view->done(), u"Forgotten"_s);
    ASSERT_TRUE(view->forgotten());
    EXPECT_EQ(vudi.requestsTo(u"/api/memories/"_s + firstId).back().query.value(u"revision"_s),
              u"1"_s);

    // The forgotten memory is no longer on the page, so undo has to rely on the id it kept.
    answerPage({memoryFields(secondId, u"Other"_s)});
    view->undoForget();
    settleAfter(2);
    EXPECT_EQ(view->done(), u"Restored"_s);
    EXPECT_FALSE(view->forgotten());
    EXPECT_EQ(writes(), (QStringList{u"DELETE /api/memories/"_s + firstId,
                                     u"POST /api/memories/"_s + firstId + u"/restore"_s}));
}

TEST_F(MemoriesViewTest, AFailedForgetKeepsTheUndoAndARememberClearsIt)
{
    awaitTask(view->page(false, false));
    view->forget(view->memories().first());
    settleAfter(1);
    ASSERT_TRUE(view->forgotten());

    vudi.on("DELETE", u"/api/memories/"_s + secondId,
            FakeReply::error(409, u"Changed meanwhile."_s, u"conflict"_s));
    view->forget(Record(memoryFields(secondId, u"Other"_s)));
    // The reload follows a failed write too: one page load, one after the first forget, and now a
    // third GET.
    settleAfter(2);
    EXPECT_EQ(view->problem(), u"Changed meanwhile."_s);
    ASSERT_TRUE(view->forgotten());
    // The undo still belongs to the first memory, the last one that was really forgotten.
    EXPECT_EQ(view->forgotten()->text(u"id"_s), firstId);

    view->setDraft(u"New"_s);
    view->remember();
    settleAfter(3);
    EXPECT_FALSE(view->forgotten());
}

TEST_F(MemoriesViewTest, AWriteDuringASearchReloadsThePageAndRunsTheSearchAgain)
{
    matches = {memoryFields(firstId, u"Likes green tea"_s)};
    answerPage({memoryFields(firstId, u"Likes green tea"_s)});
    view->setQuery(u"tea"_s);
    awaitTask(view->search(false));
    matches = {};
    // Registered again because the earlier reply holds a copy of the old matches.
    answerPage({});
    view->forget(view->results()->first());
    // Two GETs are expected after the write, first the page and then the search, which makes three
    // with the original search.
    settleAfter(1, 2);
    const QList<FakeRequest> sent = reads();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[1].query.value(u"limit"_s), u"50"_s);
    EXPECT_EQ(sent[2].query.value(u"q"_s), u"tea"_s);
    // An empty result list is not the same as no results: the search is still on and found
    // nothing.
    ASSERT_TRUE(view->results());
    EXPECT_TRUE(view->results()->isEmpty());
    EXPECT_EQ(view->done(), u"Forgotten"_s);
}

TEST_F(MemoriesViewTest, AFailedEditKeepsTheSheetAndASavedOneClosesItAndReloads)
{
    awaitTask(view->page(false, false));
    view->edit(view->memories().first());
    EXPECT_EQ(view->text(), u"Likes green tea"_s);
    view->cancelEdit();
    EXPECT_FALSE(view->editing());
    EXPECT_TRUE(writes().isEmpty());

    view->edit(view->memories().first());
    view->setText(u"Likes white tea"_s);
    vudi.on("PATCH", u"/api/memories/"_s + firstId,
            FakeReply::error(409, u"Changed meanwhile."_s, u"conflict"_s));
    awaitTask(view->save(*view->editing()));
    EXPECT_EQ(view->problem(), u"Changed meanwhile."_s);
    EXPECT_TRUE(view->editing());
    EXPECT_EQ(view->text(), u"Likes white tea"_s);
    // Unlike a failed forget, a failed save loads nothing.
    EXPECT_EQ(reads().size(), 1);

    vudi.on("PATCH", u"/api/memories/"_s + firstId, FakeReply::json(200, QJsonObject{}));
    // The sheet kept the changed text, so the second save sends it again with the revision it was
    // opened with, 1.
    awaitTask(view->save(*view->editing()));
    EXPECT_FALSE(view->editing());
    EXPECT_EQ(view->done(), u"Saved"_s);
    EXPECT_EQ(reads().size(), 2);
    EXPECT_EQ(body(vudi.requestsTo(u"/api/memories/"_s + firstId).back()),
              (QJsonObject{{u"content"_s, u"Likes white tea"_s}, {u"revision"_s, 1}}));
}

TEST_F(MemoriesViewTest, AProjectsMemoriesAreReadAndWrittenUnderTheProject)
{
    const QString base = u"/api/projects/"_s + projectId + u"/memories"_s;
    // Replaces the personal view before it has sent anything, so the path check below covers only
    // the project's requests.
    view = makeView(projectId);
    answerPage({memoryFields(firstId, u"Deploys on Fridays"_s)}, {}, {}, base);
    vudi.on("POST", base, FakeReply::json(200, QJsonObject{}));
    vudi.on("DELETE", base + u'/' + firstId, FakeReply::json(200, QJsonObject{}));
    awaitTask(view->page(false, false));
    view->setDraft(u"Never on Mondays"_s);
    view->remember();
    settleAfter(1);
    view->forget(view->memories().first());
    settleAfter(2);
    view->setQuery(u"Fridays"_s);
    awaitTask(view->search(false));
    for (const FakeRequest& request : vudi.requests())
        EXPECT_TRUE(request.path.startsWith(base)) << request.path.toStdString();
    // The page, the POST and its reload, the DELETE and its reload, and the search.
    EXPECT_EQ(vudi.requests().size(), 6);
    EXPECT_FALSE(view->problem());
}

} // namespace MemoriesViewTestLocal
