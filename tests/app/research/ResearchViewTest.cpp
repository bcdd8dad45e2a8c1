#include "app/research/ResearchView.h"
#include "tests/app/research/ResearchFixture.h"

#include <chrono>

using namespace std::chrono_literals;

namespace ResearchViewTestLocal {

const QString listPath = u"/api/research"_s;

Record answer(const QJsonObject& fields)
{
    return Record(fields);
}

struct NotebookCase
{
    const char* name;
    QJsonObject answer;
    QString text;
    // Empty: no "Open Vantry".
    QString link;
    bool offersConnect;
};

TEST(ResearchViewNotebookTest, TheNotebookSectionFollowsTheAnswer)
{
    const QString own = u"https://vantry.example.com"_s;
    const QString handoffs = own + u"/admin/handoffs"_s;
    const QString off = u"Research is off. Saved runs stay available."_s;
    const std::vector<NotebookCase> cases{
        {"the server's notebook",
         {{u"connected"_s, true},
          {u"via"_s, u"server"_s},
          {u"url"_s, own},
          {u"message"_s, u"Paused"_s}},
         u"You have no Vantry of your own, so research runs from the server's."_s,
         {},
         false},
        {"own notebook, off", {{u"connected"_s, true}, {u"url"_s, own}}, off, handoffs, false},
        {"own notebook, on",
         {{u"connected"_s, true}, {u"enabled"_s, true}, {u"url"_s, own}},
         u"New tasks start here within its hours."_s,
         handoffs,
         false},
        {"a message wins",
         {{u"connected"_s, true}, {u"enabled"_s, true}, {u"message"_s, u"Key revoked."_s}},
         u"Key revoked."_s,
         {},
         false},
        {"an address that is no web address",
         {{u"connected"_s, true}, {u"url"_s, u"javascript:alert(1)"_s}},
         off,
         {},
         false},
        {"nothing connected",
         {},
         u"Research runs on your own Vantry instance. Connect yours in Settings \u2192 Research."_s,
         {},
         true},
    };
    for (const NotebookCase& row : cases) {
        SCOPED_TRACE(row.name);
        const Record read = answer(row.answer);
        EXPECT_EQ(ResearchView::notebookText(read), row.text);
        EXPECT_EQ(ResearchView::offersConnect(read), row.offersConnect);
        const std::optional<QUrl> link = ResearchView::notebookLink(read);
        EXPECT_EQ(link ? link->toString() : QString(), row.link);
    }
}

TEST(ResearchViewNotebookTest, OnlyQueuedTasksAreListedAndTheEmptyRunsTextFollowsTheConnection)
{
    const Record read = answer(QJsonObject{
        {u"tasks"_s, QJsonArray{QJsonObject{{u"id"_s, u"1"_s}, {u"status"_s, u"queued"_s}},
                                QJsonObject{{u"id"_s, u"2"_s}, {u"status"_s, u"Queued"_s}},
                                QJsonObject{{u"id"_s, u"3"_s}, {u"status"_s, u"running"_s}},
                                QJsonObject{{u"id"_s, u"4"_s}},
                                QJsonObject{{u"id"_s, u"5"_s}, {u"status"_s, u"queued"_s}}}}});
    QStringList ids;
    for (const Record& task : ResearchView::queued(read))
        ids.append(task.text(u"id"_s));
    EXPECT_EQ(ids, (QStringList{u"1"_s, u"5"_s}));
    EXPECT_TRUE(ResearchView::queued(Record()).isEmpty());
    EXPECT_EQ(ResearchView::emptyRuns(Record()), u"No research runs yet."_s);
    EXPECT_EQ(ResearchView::emptyRuns(answer({{u"connected"_s, true}})),
              u"No research runs yet. Create a research task in your Vantry; it starts here."_s);
    EXPECT_EQ(ResearchView::readError(answer({{u"error"_s, u"Vantry is unreachable."_s}})),
              u"\u2068Vantry is unreachable.\u2069 Saved runs are shown below."_s);
    EXPECT_EQ(ResearchView::runLine(Record(QJsonObject{{u"state"_s, u"queued"_s}})),
              u"Running \u00b7 started \u2014"_s);
}

class ResearchViewTest : public ResearchFixture
{
protected:
    static FakeReply listing(const QString& title)
    {
        return FakeReply::json(
            200,
            QJsonObject{{u"connected"_s, true},
                        {u"runs"_s, QJsonArray{withFields(acceptedRun(), {{u"title"_s, title}})}}});
    }

    static QString firstTitle(const ResearchView& view)
    {
        return view.data() ? view.data()->records(u"runs"_s).value(0).text(u"title"_s) : QString();
    }
};

TEST_F(ResearchViewTest, ReloadsTenSecondsAfterEachLoadEndedUntilThePageIsGone)
{
    vudi.on("GET", listPath, listing(u"First"_s));
    auto view = std::make_unique<ResearchView>(request());
    view->startReloading();
    ASSERT_TRUE(waitUntil([&] { return view->data().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().size() == 1; }));
    EXPECT_EQ(clock.pendingDelays().value(0), 10s);
    EXPECT_EQ(vudi.requestsTo(listPath).size(), 1);

    // The next load starts only once the pause after the previous one is over.
    vudi.on("GET", listPath, listing(u"Second"_s).held());
    clock.advance(9s);
    settle();
    EXPECT_EQ(vudi.requestsTo(listPath).size(), 1);
    clock.advance(1s);
    ASSERT_TRUE(vudi.waitForRequests(2));
    clock.advance(30s);
    settle();
    EXPECT_EQ(vudi.requestsTo(listPath).size(), 2) << "no pause runs while a load is out";
    vudi.on("GET", listPath, listing(u"Third"_s));
    vudi.release(listPath);
    ASSERT_TRUE(waitUntil([&] { return firstTitle(*view) == u"Second"_s; }));
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().size() == 1; }));

    view.reset();
    clock.advance(60s);
    settle();
    EXPECT_EQ(vudi.requestsTo(listPath).size(), 2);
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
}

TEST_F(ResearchViewTest, OnlyTheNewestStartedLoadWritesItsAnswer)
{
    ResearchView view(request());
    vudi.on("GET", listPath, listing(u"Older"_s).held());
    view.reload();
    ASSERT_TRUE(vudi.waitForRequests(1));
    vudi.on("GET", listPath, listing(u"Newer"_s));
    awaitTask(view.load());
    EXPECT_EQ(firstTitle(view), u"Newer"_s);

    vudi.release(listPath);
    settle();
    ASSERT_TRUE(waitUntil([&] { return !view.busy(); }));
    settle();
    EXPECT_EQ(firstTitle(view), u"Newer"_s);
}

TEST_F(ResearchViewTest, AFailedLoadKeepsTheRowsAndShowsTheSentenceUntilTheNextLoad)
{
    ResearchView view(request());
    vudi.on("GET", listPath, listing(u"Kept"_s));
    awaitTask(view.load());
    vudi.on("GET", listPath, FakeReply::error(401, u"Sign in again."_s, u"unauthorized"_s));
    awaitTask(view.load());
    EXPECT_EQ(view.problem(), u"Sign in again."_s);
    EXPECT_EQ(firstTitle(view), u"Kept"_s);

    vudi.on("GET", listPath, listing(u"Back"_s));
    awaitTask(view.load());
    EXPECT_FALSE(view.problem());
    EXPECT_EQ(firstTitle(view), u"Back"_s);
}

} // namespace ResearchViewTestLocal
