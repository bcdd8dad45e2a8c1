/*
 * Checks how the files, changes or diff of one chat are loaded from a fake server. A test
 * registers replies, builds the contents for one kind and path, awaits a fetch with a
 * cancellation, and reads either the response or the failure. Loads may overlap on one object, and
 * then only the newest may write its result. A 401 ends the session even when its load no longer
 * counts, which shows in the fixture's expiries.
 */
#include "app/computers/VodaContents.h"
#include "tests/app/computers/ComputersFixture.h"

namespace VodaContentsTestLocal {

using Kind = VodaContents::Kind;

class VodaContentsTest : public ComputersFixture
{
protected:
    // The default id is the one in the registered paths.
    std::unique_ptr<VodaContents> listing(Kind kind, const QString& path = {},
                                          const QString& id = u"c1"_s)
    {
        return std::make_unique<VodaContents>(api, workspace->alerts(), id, kind, path);
    }
};

TEST_F(VodaContentsTest, EachKindAsksForItsPathAndOnlyADiffForItsPage)
{
    // Empty objects are enough here: the test looks at the request, and an empty answer still
    // counts as a response.
    vudi.on("GET", u"/api/voda/sessions/c1/files"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on("GET", u"/api/voda/sessions/c1/changes"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on("GET", u"/api/voda/sessions/c1/diff"_s, FakeReply::json(200, QJsonObject{}));
    const struct
    {
        const char* name;
        Kind kind;
        QString path;
        int page;
        // Compared with the raw request target, so the encoding is checked too: "app/src" becomes
        // app%2Fsrc and "a b.txt" becomes a%20b.txt.
        QString target;
    } cases[] = {
        {"the root of the files", Kind::Files, {}, 0, u"/api/voda/sessions/c1/files"_s},
        {"a folder", Kind::Files, u"app/src"_s, 0, u"/api/voda/sessions/c1/files?path=app%2Fsrc"_s},
        {"the changes", Kind::Changes, {}, 0, u"/api/voda/sessions/c1/changes"_s},
        {"a diff page", Kind::Diff, u"a b.txt"_s, 2,
         u"/api/voda/sessions/c1/diff?page=2&path=a%20b.txt"_s},
        {"a diff of a file without a path",
         Kind::Diff,
         {},
         0,
         u"/api/voda/sessions/c1/diff?page=0"_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<VodaContents> contents = listing(row.kind, row.path);
        // Without this count, a fetch that sent nothing would be judged by the request of the row
        // before.
        const qsizetype before = vudi.requests().size();
        // Page 0 is not set, so the last row shows that a diff names its page even when nobody
        // chose one.
        if (row.page)
            contents->setPage(row.page);
        awaitTask(contents->fetch(Cancellation()));
        ASSERT_GT(vudi.requests().size(), before);
        EXPECT_EQ(QString::fromLatin1(vudi.requests().last().rawTarget), row.target);
        EXPECT_TRUE(contents->response());
    }
}

TEST_F(VodaContentsTest, FailuresShowTheMessageAndOnlyA401EndsTheSession)
{
    const struct
    {
        const char* name;
        FakeReply reply;
        QString failure;
        int expiries;
    } cases[] = {
        {"a sentence", FakeReply::error(404, u"No such session."_s, u"missing"_s),
         u"No such session."_s, 0},
        {"no sentence", FakeReply::json(502, QJsonObject{}), u"Request failed (HTTP 502)."_s, 0},
        {"signed out", FakeReply::error(401, u"Sign in again."_s, u"auth"_s), u"Sign in again."_s,
         1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The count is kept by the fixture and would carry over from row to row.
        expiries = 0;
        vudi.on("GET", u"/api/voda/sessions/c1/changes"_s, row.reply);
        const std::unique_ptr<VodaContents> contents = listing(Kind::Changes);
        awaitTask(contents->fetch(Cancellation()));
        EXPECT_EQ(contents->failure(), row.failure);
        EXPECT_EQ(contents->response(), std::nullopt);
        EXPECT_EQ(expiries, row.expiries);
        EXPECT_EQ(workspace->alerts().error(), std::nullopt);
    }
    // Put into the path as it stands, this id would climb out of the sessions, so the failure
    // expected is the sentence about the identifier.
    const std::unique_ptr<VodaContents> unnamed = listing(Kind::Files, {}, u"../admin"_s);
    awaitTask(unnamed->fetch(Cancellation()));
    EXPECT_EQ(unnamed->failure(), u"This item has no valid identifier."_s);
}

TEST_F(VodaContentsTest, ACancelledOrSupersededLoadWritesNothingButA401StillEndsTheSession)
{
    vudi.on("GET", u"/api/voda/sessions/c1/diff"_s,
            FakeReply::json(200, QJsonObject{{u"pages"_s, 1}}).held());
    const std::unique_ptr<VodaContents> contents = listing(Kind::Diff, u"a.txt"_s);
    const Cancellation first;
    QCoro::Task<void> cancelled = contents->fetch(first);
    // The cancel must hit a load whose request is already at the server, not one that has yet to
    // begin.
    ASSERT_TRUE(vudi.waitForRequests(1));
    first.cancel();
    // The task can only be moved, and awaiting it shows that a cancelled load still ends.
    awaitTask(std::move(cancelled));
    EXPECT_EQ(contents->failure(), std::nullopt);
    EXPECT_EQ(contents->response(), std::nullopt);

    // A retry beside the screen's load: the newer answer stays, the older 401 still counts.
    vudi.on("GET", u"/api/voda/sessions/c1/diff"_s,
            FakeReply::error(401, u"Sign in again."_s, u"auth"_s).held());
    QCoro::Task<void> superseded = contents->fetch(Cancellation());
    // The request has to arrive before the reply is replaced below, or it would get the new answer
    // instead of the held 401.
    ASSERT_TRUE(vudi.waitForRequests(2));
    vudi.on("GET", u"/api/voda/sessions/c1/diff"_s,
            FakeReply::json(200, QJsonObject{{u"pages"_s, 2}}));
    // The newer load finishes while the older is still held, so the 401 arrives last and could
    // overwrite the response if it were let.
    awaitTask(contents->fetch(Cancellation()));
    vudi.releaseAll();
    awaitTask(std::move(superseded));
    ASSERT_TRUE(contents->response());
    EXPECT_EQ(contents->response()->number(u"pages"_s), 2);
    EXPECT_EQ(contents->failure(), std::nullopt);
    // The single expiry comes from the superseded load, whose failure was otherwise dropped.
    EXPECT_EQ(expiries, 1);
}

} // namespace VodaContentsTestLocal
