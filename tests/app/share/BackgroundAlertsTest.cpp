/*
 * Tests how background alerts are turned on and off and how the checks in between decide what to
 * post, using a fake server, recorded notifications and a clock moved by hand. A check reads
 * chats, then agents, then attention, compares them with the stored ledger, and posts what is new
 * when told it runs in the background. The ledger is the shared state: its presence means alerts
 * are on, and its owner says which sign-in they belong to. Several tests hold back a reply so that
 * they can change that state between two reads.
 */
#include "app/share/BackgroundAlerts.h"
#include "app/account/Vault.h"
#include "client/async/TaskSlot.h"
#include "tests/app/share/ShareFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>

namespace BackgroundAlertsTestLocal {

// Each chat gets the same message time, so between two checks only its status, unread mark or
// agent can make a difference. The agent key is left out, not sent empty, when no agent is given.
QJsonObject chatFields(const QString& id, const QString& status, bool unread = false,
                       const QString& agent = {})
{
    QJsonObject chat{{QStringLiteral("id"), id},
                     {QStringLiteral("title"), QStringLiteral("Chat ") + id},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("unread"), unread},
                     {QStringLiteral("lastMessageAt"), QStringLiteral("2026-05-01T10:00:00Z")}};
    if (!agent.isEmpty())
        chat.insert(QStringLiteral("agentProfileId"), agent);
    return chat;
}

class BackgroundAlertsTest : public ShareFixture
{
protected:
    // The default server state is one running chat, c1. Turning on records it, so a test makes
    // news by serving c1 again as idle and unread, or with an error.
    BackgroundAlertsTest()
    {
        workspace = makeWorkspace();
        // Counting expiries lets a test tell the end of the live sign-in from the removal of one
        // that is only saved.
        workspace->setOnExpiry([this] { ++expiries; });
        handoff.attach(*workspace);
        serve({chatFields(QStringLiteral("c1"), QStringLiteral("running"))});
        vudi.on("GET", u"/api/agents",
                FakeReply::json(200, QJsonObject{{QStringLiteral("agents"), QJsonArray{}}}));
        vudi.on("GET", u"/api/attention",
                FakeReply::json(200, QJsonObject{{QStringLiteral("items"), QJsonArray{}}}));
    }

    BackgroundAlerts& alerts() { return handoff.backgroundAlerts(); }

    // A later call takes the place of the earlier answer, so the next check sees the new list as
    // the current state of the server.
    void serve(const QList<QJsonObject>& chats)
    {
        QJsonArray list;
        for (const QJsonObject& chat : chats)
            list.append(chat);
        vudi.on("GET", u"/api/chats",
                FakeReply::json(200, QJsonObject{{QStringLiteral("chats"), list}}));
    }

    // enable() gives back a sentence only when there is something to tell the person, so an empty
    // result is the good case. A failed ASSERT in this helper leaves the helper, not the test that
    // called it.
    void turnOn() { ASSERT_FALSE(awaitTask(alerts().enable())); }

    QStringList paths() const
    {
        QStringList all;
        for (const FakeRequest& request : vudi.requests())
            all.append(request.path);
        return all;
    }

    // Writes the vault's active entry directly, so a sign-in can be saved while no workspace is
    // attached. Calling it again replaces the token.
    void saveSignIn(const QString& token)
    {
        secrets.items[{Vault::service(), QStringLiteral("active")}] =
            Credentials{vudi.originText(), token, client()}.encoded();
    }

    std::unique_ptr<Workspace> workspace;
    int expiries = 0;
};

TEST_F(BackgroundAlertsTest, TurningOnTakesStockWithoutPosting)
{
    turnOn();
    EXPECT_EQ(notifications.asked, 1);
    ASSERT_TRUE(handoff.alertStore().ledger());
    EXPECT_EQ(handoff.alertStore().ledger()->owner(), signIn());
    // The ledger counts as checked after this first pass although nothing was posted: what already
    // exists is recorded as known, so it is not announced as news later.
    EXPECT_TRUE(handoff.alertStore().ledger()->checked());
    EXPECT_TRUE(notifications.added.isEmpty());
    // The order is part of the check, since later tests hold or fail the second read and rely on
    // the first being done and the third not yet sent.
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("/api/chats"), QStringLiteral("/api/agents"),
                                    QStringLiteral("/api/attention")}));
    const QList<FakeRequest> requests = vudi.requests();
    EXPECT_EQ(requests[0].query.value(QStringLiteral("include")), QStringLiteral("device"));
    EXPECT_TRUE(requests[1].query.isEmpty());
    EXPECT_EQ(requests[2].query.value(QStringLiteral("include")),
              QStringLiteral("device,rooms,memories,check_ins,watches,routines,actions"));
}

TEST_F(BackgroundAlertsTest, TurningOnAsksNothingWithoutASignIn)
{
    handoff.signOut(true);
    // No sentence comes back, yet alerts stay off: without a sign-in the call ends quietly and the
    // person is not even asked for permission.
    EXPECT_FALSE(awaitTask(alerts().enable()));
    EXPECT_EQ(notifications.asked, 0);
    EXPECT_FALSE(alerts().enabled());
}

TEST_F(BackgroundAlertsTest, ARefusalIsSaidAndChangesNothing)
{
    notifications.granted = false;
    EXPECT_EQ(
        awaitTask(alerts().enable()),
        QStringLiteral("Allow notifications for Velquarin Voda in Settings, then try again."));
    EXPECT_FALSE(alerts().enabled());
    // The refusal ends the call before the first read, so no stock is taken.
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(BackgroundAlertsTest, ASignInChangedWhileAskingStoresNothingAndSaysNothing)
{
    const std::unique_ptr<Workspace> other = makeWorkspace(QStringLiteral("u2"));
    // Both answers are tried because the changed sign-in must win over each: a grant must not be
    // stored, and a refusal must not show its sentence.
    for (const bool granted : {true, false}) {
        notifications.granted = granted;
        notifications.onAsk = [&] {
            handoff.attach(*other);
        };
        EXPECT_FALSE(awaitTask(alerts().enable()));
        EXPECT_FALSE(alerts().enabled());
        // Brings the first sign-in back, so that the second round also changes it while the
        // question is open.
        handoff.attach(*workspace);
    }
}

TEST_F(BackgroundAlertsTest, NewsIsPostedOnlyInTheBackgroundAndOnlyOnce)
{
    turnOn();
    // c1 goes from running to idle and unread, which differs from the stock taken when alerts were
    // turned on.
    serve({chatFields(QStringLiteral("c1"), QStringLiteral("idle"), true)});
    awaitTask(alerts().check(true));
    ASSERT_EQ(notifications.added.size(), 1);
    const RecordingNotifications::Added& posted = notifications.added.first();
    EXPECT_EQ(posted.id, QStringLiteral("chat-c1"));
    EXPECT_EQ(posted.title, QStringLiteral("Chat c1"));
    EXPECT_EQ(posted.userInfo, (QVariantMap{{QStringLiteral("owner"), signIn().key()},
                                            {QStringLiteral("chat"), QStringLiteral("c1")}}));

    // The server answer is unchanged and the ledger now holds it, so the same news must not be
    // posted twice.
    awaitTask(alerts().check(true));
    EXPECT_EQ(notifications.added.size(), 1);

    // Seen while in front: recorded, and never announced later.
    serve({chatFields(QStringLiteral("c1"), QStringLiteral("error"))});
    awaitTask(alerts().check(false));
    awaitTask(alerts().check(true));
    EXPECT_EQ(notifications.added.size(), 1);
}

TEST_F(BackgroundAlertsTest, MutedAndArchivedCoworkersStayQuiet)
{
    turnOn();
    // Only a1 and a2 silence their chats. The muted value of a3 is the text "yes" and not a
    // boolean true, so it does not count and its chat is still announced.
    vudi.on(
        "GET", u"/api/agents",
        FakeReply::json(
            200, QJsonObject{
                     {QStringLiteral("agents"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a1")},
                                             {QStringLiteral("muted"), true}},
                                 QJsonObject{{QStringLiteral("id"), QStringLiteral("a2")},
                                             {QStringLiteral("state"), QStringLiteral("archived")}},
                                 QJsonObject{{QStringLiteral("id"), QStringLiteral("a3")},
                                             {QStringLiteral("muted"), QStringLiteral("yes")}}}}}));
    // None of these chats was in the stock, which held only c1, and each has an error to report.
    // Of the three, only the one of a3 may come through.
    serve({chatFields(QStringLiteral("m"), QStringLiteral("error"), false, QStringLiteral("a1")),
           chatFields(QStringLiteral("r"), QStringLiteral("error"), false, QStringLiteral("a2")),
           chatFields(QStringLiteral("l"), QStringLiteral("error"), false, QStringLiteral("a3"))});
    awaitTask(alerts().check(true));
    ASSERT_EQ(notifications.added.size(), 1);
    EXPECT_EQ(notifications.added.first().id, QStringLiteral("chat-l"));
}

TEST_F(BackgroundAlertsTest, FailedReadsLeaveTheLedgerOrSkipTheInbox)
{
    turnOn();
    // The ledger is copied before the failing check, so that a failed read of the chats can be
    // shown to change nothing in it.
    const std::optional<AlertLedger> before = handoff.alertStore().ledger();
    vudi.on("GET", u"/api/chats",
            FakeReply::error(500, QStringLiteral("Down."), QStringLiteral("x")));
    awaitTask(alerts().check(true));
    EXPECT_EQ(handoff.alertStore().ledger(), before);

    serve({chatFields(QStringLiteral("c1"), QStringLiteral("error"))});
    // Without the agents the check still posts news from the chats but does not go on to the
    // attention read. The count is taken first because turning on already made one such read.
    vudi.on("GET", u"/api/agents",
            FakeReply::error(503, QStringLiteral("Down."), QStringLiteral("x")));
    const qsizetype inboxReads = vudi.requestsTo(u"/api/attention").size();
    awaitTask(alerts().check(true));
    EXPECT_EQ(vudi.requestsTo(u"/api/attention").size(), inboxReads);
    ASSERT_EQ(notifications.added.size(), 1);
    EXPECT_EQ(notifications.added.first().id, QStringLiteral("chat-c1"));
}

TEST_F(BackgroundAlertsTest, ChecksRunOneAfterAnotherInTheOrderQueued)
{
    turnOn();
    vudi.on("GET", u"/api/agents",
            FakeReply::json(200, QJsonObject{{QStringLiteral("agents"), QJsonArray{}}}).held());
    const qsizetype before = vudi.requests().size();
    runDetached(alerts().check(true), QStringLiteral("first"));
    bool secondDone = false;
    // The lambda captures nothing and takes its references as arguments. Arguments are kept in the
    // coroutine frame, while captures would be gone with the temporary lambda at the end of this
    // statement, long before the check resumes.
    runDetached(
        [](BackgroundAlerts& alerts, bool& done) -> QCoro::Task<void> {
            co_await alerts.check(true);
            done = true;
        }(alerts(), secondDone),
        QStringLiteral("second"));
    ASSERT_TRUE(vudi.waitForRequests(int(before) + 2));
    // The second check sends nothing while the first waits for its coworkers.
    EXPECT_EQ(vudi.requests().size(), before + 2);
    EXPECT_FALSE(secondDone);

    // The answer is replaced before the held one is released, so that the second check is not held
    // up at the same read.
    vudi.on("GET", u"/api/agents",
            FakeReply::json(200, QJsonObject{{QStringLiteral("agents"), QJsonArray{}}}));
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    // Two checks of three reads each make six. Two of them were sent before the release and four
    // after it.
    EXPECT_EQ(vudi.requests().size(), before + 6);
}

TEST_F(BackgroundAlertsTest, TurningOffBetweenTheReadsStoresAndPostsNothing)
{
    turnOn();
    serve({chatFields(QStringLiteral("c1"), QStringLiteral("error"))});
    vudi.on("GET", u"/api/agents",
            FakeReply::json(200, QJsonObject{{QStringLiteral("agents"), QJsonArray{}}}).held());
    bool done = false;
    runDetached(
        [](BackgroundAlerts& alerts, bool& finished) -> QCoro::Task<void> {
            co_await alerts.check(true);
            finished = true;
        }(alerts(), done),
        QStringLiteral("check"));
    // One held reply means the chats have been answered and the agents are awaited, so the alerts
    // are turned off exactly between two reads.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    alerts().disable();
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The check goes on with the error of c1 in hand. If it stored its result now, it would bring
    // the ledger back and turn alerts on again.
    EXPECT_FALSE(alerts().enabled());
    EXPECT_TRUE(notifications.added.isEmpty());
}

TEST_F(BackgroundAlertsTest, TurningOffWhilePostingTakesBackTheOneBeingAdded)
{
    turnOn();
    serve({chatFields(QStringLiteral("c1"), QStringLiteral("error")),
           chatFields(QStringLiteral("c2"), QStringLiteral("error"))});
    notifications.onAdd = [&](const QString&) {
        notifications.onAdd = {};
        alerts().disable();
    };
    awaitTask(alerts().check(true));
    // The alerts go off while c1 is being added. That one is taken back again, and c2, which would
    // be next, is never added.
    EXPECT_EQ(notifications.added.size(), 1);
    EXPECT_EQ(notifications.removed, QStringList{QStringLiteral("chat-c1")});
    EXPECT_TRUE(notifications.shown.isEmpty());
}

TEST_F(BackgroundAlertsTest, ALedgerOfAnotherSignInIsLeftAlone)
{
    // The user is the same and only the client differs. A ledger must match the whole sign-in, so
    // the check ends before its first request.
    handoff.alertStore().setLedger(
        AlertLedger(signIn(QStringLiteral("u1"), QStringLiteral("other"))));
    awaitTask(alerts().check(true));
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(BackgroundAlertsTest, AnUnauthorisedReadEndsTheLiveSignIn)
{
    turnOn();
    // The chats have been read by the time this 401 arrives. Unlike the 503 of the earlier test,
    // it ends the sign-in, and the news already read is not posted.
    vudi.on("GET", u"/api/agents",
            FakeReply::error(401, QStringLiteral("Signed out."), QStringLiteral("x")));
    awaitTask(alerts().check(true));
    EXPECT_EQ(expiries, 1);
    EXPECT_TRUE(notifications.added.isEmpty());
}

struct SavedCase
{
    const char* name;
    // The token the saved sign-in holds once the check got its 401.
    const char* laterToken;
    // Whether the saved sign-in, and the alerts with it, must be gone afterwards.
    bool signedOut;
};

class BackgroundAlertsSavedTest : public BackgroundAlertsTest,
                                  public testing::WithParamInterface<SavedCase>
{};

TEST_P(BackgroundAlertsSavedTest, AnUnauthorisedReadWithNobodySignedInEndsOnlyThatSavedSignIn)
{
    const SavedCase& c = GetParam();
    turnOn();
    // The ledger is copied before signing out and put back afterwards, so that alerts are on while
    // nobody is signed in.
    const AlertLedger ledger = *handoff.alertStore().ledger();
    handoff.signOut(true);
    handoff.alertStore().setLedger(ledger);
    saveSignIn(QStringLiteral("saved-token"));
    vudi.on("GET", u"/api/chats",
            FakeReply::error(401, QStringLiteral("Signed out."), QStringLiteral("x")).held());
    bool done = false;
    runDetached(
        [](BackgroundAlerts& alerts, bool& finished) -> QCoro::Task<void> {
            co_await alerts.check(true);
            finished = true;
        }(alerts(), done),
        QStringLiteral("check"));
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    const FakeRequest sent = vudi.requests().last();
    // Proves that the check used the saved sign-in, as no workspace is attached to supply a token.
    EXPECT_TRUE(sent.header("cookie").contains("saved-token"));
    // The token is replaced while the 401 is still on its way. That answer speaks only for
    // saved-token, so an entry that now holds newer-token has to survive, and its alerts stay on.
    saveSignIn(QString::fromLatin1(c.laterToken));
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return done; }));

    const bool saved = secrets.items.count({Vault::service(), QStringLiteral("active")}) == 1;
    EXPECT_EQ(saved, !c.signedOut);
    EXPECT_EQ(alerts().enabled(), !c.signedOut);
    EXPECT_EQ(expiries, 0);
}

INSTANTIATE_TEST_SUITE_P(Tokens, BackgroundAlertsSavedTest,
                         testing::Values(SavedCase{"sameToken", "saved-token", true},
                                         SavedCase{"anotherToken", "newer-token", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackgroundAlertsTest, TheLoopChecksAtOnceThenAMinuteAfterTheLastEnded)
{
    turnOn();
    const qsizetype afterTurningOn = vudi.requestsTo(u"/api/chats").size();
    Cancellation window;
    bool inFront = true;
    bool ended = false;
    runDetached(
        [](BackgroundAlerts& alerts, Cancellation cancellation, bool& front,
           bool& finished) -> QCoro::Task<void> {
            // The function object lives in this coroutine's frame for as long as the loop runs. It
            // reads the flag by reference, so the test can move the app out of the front between
            // two checks.
            std::function<bool()> active = [&front] {
                return front;
            };
            co_await alerts.loop(cancellation, active);
            finished = true;
        }(alerts(), window, inFront, ended),
        QStringLiteral("loop"));
    // A pending delay shows that the first check has ended and the loop is now waiting.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingDelays().size() == 1; }));
    EXPECT_EQ(vudi.requestsTo(u"/api/chats").size(), afterTurningOn + 1);
    EXPECT_EQ(clock.pendingDelays().first(), std::chrono::seconds(60));

    serve({chatFields(QStringLiteral("c1"), QStringLiteral("error"))});
    inFront = false;
    // After 59 seconds nothing may be sent. One more second completes the 60, and the check that
    // follows posts, because the app is no longer in front.
    clock.advance(std::chrono::seconds(59));
    EXPECT_EQ(vudi.requestsTo(u"/api/chats").size(), afterTurningOn + 1);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return notifications.added.size() == 1; }));

    window.cancel();
    // The loop holds references to local variables of this test, so it has to end before they go
    // out of scope.
    ASSERT_TRUE(waitUntil([&] { return ended; }));
}

} // namespace BackgroundAlertsTestLocal
