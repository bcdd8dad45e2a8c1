/*
 * Checks how the signed-in account is re-read from the server and when such a read starts. The
 * first suite runs real refreshes against the fake server, holding an answer open where a newer
 * read, a local change or a cancellation has to overtake it, and then compares the whole account
 * record. The second replaces the read with a recorder and walks the view's appear, active and
 * disappear steps to see which reads begin and which are cancelled.
 */
#include "app/kit/AccountRefresh.h"
#include "tests/app/admin/AdminFixture.h"

namespace AccountRefreshTestLocal {

const QString me = u"/api/auth/me"_s;

class AccountRefreshTest : public AdminFixture
{
protected:
    Record account() const { return workspace->account(); }

    Record person(const QString& id, bool admin) const
    {
        return Record(QJsonObject{{u"id"_s, id}, {u"isAdmin"_s, admin}});
    }

    void answerWith(const QJsonObject& body) { vudi.on("GET", me, FakeReply::json(200, body)); }

    // Holds the first read open and answers every later one at once.
    void holdFirstRead(const QJsonObject& first, const QJsonObject& later)
    {
        // Only the read numbered 1 is held; it stays unanswered until release() is called for the
        // path. A test must release it before awaiting that task, or the wait can't finish.
        vudi.on("GET", me, [this, first, later](const FakeRequest&) {
            return ++readsSeen == 1 ? FakeReply::json(200, first).held()
                                    : FakeReply::json(200, later);
        });
    }

    void refresh(Cancellation cancellation = Cancellation())
    {
        awaitTask(workspace->refreshAccount(std::move(cancellation)));
    }

    int readsSeen = 0;
};

TEST_F(AccountRefreshTest, AnAnswerAboutTheSamePersonReplacesTheAccountWhole)
{
    // The old record has a name and the answer has none. Merging would keep "Old name", so
    // equality with a record of just id and isAdmin proves replacement.
    workspace->setAccount(
        Record(QJsonObject{{u"id"_s, meId}, {u"isAdmin"_s, true}, {u"name"_s, u"Old name"_s}}));
    answerWith({{u"user"_s, QJsonObject{{u"id"_s, meId}, {u"isAdmin"_s, false}}}});
    refresh();
    EXPECT_EQ(account(), person(meId, false));
}

TEST_F(AccountRefreshTest, AnswersThatMustNotApplyLeaveTheAccountAsItWas)
{
    const Record before = account();
    bool expired = false;
    // The 401 case below must not sign the user out: a background refresh leaves the account and
    // the session alone whatever goes wrong.
    workspace->setOnExpiry([&] { expired = true; });
    const struct
    {
        const char* name;
        FakeReply reply;
    } cases[] = {
        {"another person",
         FakeReply::json(200, QJsonObject{{u"user"_s, QJsonObject{{u"id"_s, personId}}}})},
        {"no user", FakeReply::json(200, QJsonObject{})},
        {"signed out", FakeReply::error(401, u"Sign in again."_s, {})},
        {"server failure", FakeReply::error(500, u"Broken."_s, {})},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        vudi.on("GET", me, entry.reply);
        refresh();
        EXPECT_EQ(account(), before);
    }
    EXPECT_FALSE(expired);
}

TEST_F(AccountRefreshTest, OnlyTheNewestReadApplies)
{
    // The held answer says admin and the later one says not, so the final value tells which read
    // was applied.
    holdFirstRead({{u"user"_s, person(meId, true).fields()}},
                  {{u"user"_s, person(meId, false).fields()}});
    auto first = workspace->refreshAccount(Cancellation());
    // The first read has to reach the server before the second starts. Otherwise the second could
    // be counted as number 1, be held, and block refresh().
    ASSERT_TRUE(vudi.waitForRequests(1));
    refresh();
    EXPECT_EQ(account(), person(meId, false));
    // The first answer arrives last: its ticket is stale.
    vudi.release(me);
    awaitTask(std::move(first));
    EXPECT_EQ(account(), person(meId, false));
}

TEST_F(AccountRefreshTest, ALocalChangeWhileReadingDropsTheAnswer)
{
    holdFirstRead({{u"user"_s, person(meId, true).fields()}}, {});
    auto reading = workspace->refreshAccount(Cancellation());
    ASSERT_TRUE(vudi.waitForRequests(1));
    // The id stays the same, so the answer can't be dropped for naming another person; the change
    // made during the read is the sole reason.
    const Record changed = account().merging({{u"name"_s, u"Saved meanwhile"_s}});
    workspace->setAccount(changed);
    vudi.release(me);
    awaitTask(std::move(reading));
    EXPECT_EQ(account(), changed);
}

TEST_F(AccountRefreshTest, ACancelledReadAppliesNothing)
{
    holdFirstRead({{u"user"_s, person(meId, false).fields()}}, {});
    // Copies share one cancelled state, so cancelling this handle reaches the one the running read
    // holds.
    const Cancellation cancellation;
    auto reading = workspace->refreshAccount(cancellation);
    ASSERT_TRUE(vudi.waitForRequests(1));
    cancellation.cancel();
    // The answer is delivered even though the read was cancelled. It would take admin rights away,
    // so still being admin shows it was ignored.
    vudi.release(me);
    awaitTask(std::move(reading));
    EXPECT_TRUE(isAdmin());
}

// The refresh as views drive it: counts the reads it starts and whether each was cancelled.
class AccountRefreshPhaseTest : public testing::Test
{
protected:
    // Finishes at once but keeps a copy of its handle, through which a test can later see whether
    // that read was cancelled.
    QCoro::Task<void> read(Cancellation cancellation)
    {
        started.append(cancellation);
        co_return;
    }

    // Declared before the refresh whose callback appends to it, so it is also destroyed after it.
    QList<Cancellation> started;
    AccountRefresh refresh{[this](Cancellation cancellation) {
        return read(cancellation);
    }};
};

// A read needs both conditions, on screen and active, and starts when the second one becomes true.
// Losing either cancels the latest read. Becoming active after disappear() therefore leaves the
// count at 2, and appearing while active raises it to 3.
TEST_F(AccountRefreshPhaseTest, ReadsOnAppearingWhileActiveAndOnEachReturnToActive)
{
    refresh.appear(false);
    EXPECT_TRUE(started.isEmpty());
    refresh.setActive(true);
    ASSERT_EQ(started.size(), 1);
    refresh.setActive(false);
    EXPECT_TRUE(started[0].isCancelled());
    EXPECT_EQ(started.size(), 1);
    refresh.setActive(true);
    EXPECT_EQ(started.size(), 2);
    refresh.disappear();
    EXPECT_TRUE(started[1].isCancelled());
    refresh.setActive(true);
    EXPECT_EQ(started.size(), 2);
    refresh.appear(true);
    EXPECT_EQ(started.size(), 3);
    EXPECT_FALSE(started[2].isCancelled());
}

} // namespace AccountRefreshTestLocal
