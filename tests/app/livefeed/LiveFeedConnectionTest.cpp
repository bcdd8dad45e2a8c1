/*
 * Checks how a live feed run connects, stays alive, backs off and ends, using a fake socket server
 * and a clock that the tests move by hand. A test prepares the server's answers, starts a run with
 * follow, takes the accepted socket from connection, and then drops it, pushes messages or
 * advances time. Two rules recur: a received message starts the back-off series afresh, and the
 * session is probed at the first failure of a series or on a signed-out refusal. Expected delays
 * are compared exactly, so a stray timer also fails a test.
 */
#include "tests/app/livefeed/LiveFeedFixture.h"

#include <ostream>

namespace {

const QJsonObject pingFrame{{QStringLiteral("type"), QStringLiteral("ping")}};

QJsonObject subscribeFrame(const QString& chat)
{
    return {{QStringLiteral("type"), QStringLiteral("subscribe")},
            {QStringLiteral("chatId"), chat}};
}

QJsonObject errorFrame(const QString& message)
{
    return {{QStringLiteral("type"), QStringLiteral("error")},
            {QStringLiteral("message"), message}};
}

class LiveFeedConnectionTest : public LiveFeedFixture
{
protected:
    // The default answer says that the session is alive, so a probe after a failure lets the run
    // go on. Tests that need another outcome register their own answer over this one.
    LiveFeedConnectionTest()
    {
        vudi.on("GET", "/api/auth/me",
                FakeReply::json(200, QJsonObject{{QStringLiteral("user"), QJsonObject{}}}));
    }

    // The chat's latest page; its record replaces the listed one when it arrives.
    void serveHistory(const QString& chat, QJsonObject record = {})
    {
        // An empty record is filled with just the chat's id. A record passed by the caller goes
        // out unchanged, so it has to carry its own id.
        if (record.isEmpty())
            record.insert(QStringLiteral("id"), chat);
        vudi.on("GET", QStringLiteral("/api/chats/") + chat,
                FakeReply::json(200, QJsonObject{{QStringLiteral("chat"), record}}));
    }

    int historyLoads(const QString& chat) const
    {
        return int(vudi.requestsTo(QStringLiteral("/api/chats/") + chat).size());
    }

    // Holds a delivery of `chat` in the outbox, so that it is pending.
    void holdDelivery(const QString& chat)
    {
        Outbox outbox;
        outbox.body(chat, QStringLiteral("k1"), [] { return QJsonObject{}; });
        PartWrites::setOutbox(*workspace, outbox);
    }

    // The counter goes up when the workspace asks for a resend, outside the coroutine, so it does
    // not depend on the task being awaited. The inner lambda captures nothing, because its
    // temporary closure is gone before a coroutine would use it.
    void countResends()
    {
        workspace->setResend([count = resends] {
            ++*count;
            return []() -> QCoro::Task<void> {
                co_return;
            }();
        });
    }

    std::shared_ptr<int> resends = std::make_shared<int>(0);
};

TEST_F(LiveFeedConnectionTest, WithoutAChatPingsFirstThenEvery20SecondsAndLoadsNoHistory)
{
    // A leftover status is planted so that the check below can show that connecting clears it.
    PartWrites::setStatus(*workspace, QStringLiteral("Sending…"));
    const auto run = follow(std::nullopt);
    FakeSocketClient* peer = connection(1);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->request().rawTarget, "/api/ws?vodaWatch=1&include=device");
    EXPECT_EQ(peer->request().header("cookie"), "vc_session=cookie");
    // Without a chat there is nothing to subscribe to, so a ping is the first frame and goes out
    // without waiting 20 seconds.
    EXPECT_EQ(sent(peer, 0), pingFrame);
    ASSERT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));
    EXPECT_TRUE(workspace->openChat().status().isEmpty());
    EXPECT_FALSE(workspace->openChat().historyLoading());

    // Each pass stops one millisecond short, where the 20 s wait must still be pending, and then
    // crosses it: 19,999 + 1 = 20,000 ms. Pings 2 and 3 are the texts at index 1 and 2.
    for (int pings = 2; pings <= 3; ++pings) {
        clock.advance(19'999ms);
        // The clock lists a delay by its full length, not by what is left of it, so the entry
        // still reads 20s after 19,999 ms.
        EXPECT_EQ(clock.pendingDelays(), QList<std::chrono::milliseconds>{20s});
        clock.advance(1ms);
        ASSERT_TRUE(peer->waitForTexts(pings));
        EXPECT_EQ(sent(peer, pings - 1), pingFrame);
    }
    EXPECT_EQ(feed->clients().size(), 1);
    for (const FakeRequest& request : vudi.requests())
        EXPECT_FALSE(request.path.startsWith(QStringLiteral("/api/chats")));
    EXPECT_FALSE(run->done);
}

TEST_F(LiveFeedConnectionTest, WithAChatSubscribesAndLoadsItsLatestPage)
{
    serveHistory(QStringLiteral("c1"));
    // The chat is selected before the run starts, because a run whose chat is not the open one
    // gives up its connection at the next message.
    workspace->openChat().select(QStringLiteral("c1"));
    const auto run = follow(QStringLiteral("c1"));
    FakeSocketClient* peer = connection(1);
    ASSERT_NE(peer, nullptr);
    // With a chat the subscription takes the place of the opening ping as the first frame.
    EXPECT_EQ(sent(peer, 0), subscribeFrame(QStringLiteral("c1")));
    ASSERT_TRUE(waitUntil([&] { return historyLoads(QStringLiteral("c1")) == 1; }));
    EXPECT_EQ(vudi.requestsTo("/api/chats/c1").first().query.value(QStringLiteral("limit")),
              QStringLiteral("80"));
    EXPECT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));
}

TEST_F(LiveFeedConnectionTest, AfterFailuresWaitsOneToTwentySecondsProbingTheSessionOnce)
{
    feed->refuse(FakeReply::error(503, QStringLiteral("Busy."), QStringLiteral("busy")));
    const auto connectedChanges = announcements(workspace->openChat(), OpenChat::Connected);
    const auto run = follow(std::nullopt);

    // The wait doubles from 1 s, and the sixth value would be 32 s but is capped at 20 s. The
    // second 20s shows that it stays there.
    const QList<std::chrono::seconds> waits{1s, 2s, 4s, 8s, 16s, 20s, 20s};
    for (int attempt = 1; attempt <= waits.size(); ++attempt) {
        const std::chrono::seconds wait = waits[attempt - 1];
        ASSERT_TRUE(waitsFor(wait, attempt)) << "attempt " << attempt;
        EXPECT_EQ(vudi.requestsTo("/api/ws").size(), attempt);
        // The probe belongs to the start of the series, so the count stays at 1 however many
        // attempts follow.
        EXPECT_EQ(probes(), 1);
        clock.advance(wait);
    }
    // The feed is tried before the session is probed; the probe is a reaction to the failure, not
    // a check made in advance.
    EXPECT_EQ(vudi.requests().first().path, QStringLiteral("/api/ws"));
    EXPECT_EQ(vudi.requests().at(1).path, QStringLiteral("/api/auth/me"));
    EXPECT_FALSE(workspace->openChat().connected());
    // The feed was not connected before and is not now, so observers must hear nothing during the
    // failures.
    EXPECT_EQ(*connectedChanges, 0);

    // A working connection starts the series afresh, with a new probe.
    feed->acceptUpgrades();
    // Refused upgrades do not become clients, so after seven refusals the first accepted socket is
    // still number 1.
    FakeSocketClient* peer = connection(1);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));
    // Being connected is not enough to end the series: a message has to arrive. The alert shows
    // that it was applied before the connection is dropped.
    push(peer, errorFrame(QStringLiteral("Heads up.")));
    ASSERT_TRUE(waitUntil([&] { return workspace->alerts().error().has_value(); }));
    peer->drop();
    // This is failure number 8, seven refusals and one drop, yet the wait is back at 1 s.
    ASSERT_TRUE(waitsFor(1s, int(waits.size()) + 1));
    EXPECT_EQ(probes(), 2);
    EXPECT_FALSE(workspace->openChat().connected());
}

TEST_F(LiveFeedConnectionTest, ADroppedConnectionWithoutAMessageKeepsDoublingTheWait)
{
    const auto run = follow(std::nullopt);
    FakeSocketClient* first = connection(1);
    ASSERT_NE(first, nullptr);
    first->drop();
    ASSERT_TRUE(waitsFor(1s, 1));
    clock.advance(1s);
    FakeSocketClient* second = connection(2);
    ASSERT_NE(second, nullptr);
    // A close with a code counts as a failure just like the bare drop above. No message came on
    // either connection, so the wait goes from 1 s to 2 s and the session is not probed again.
    second->close(1011);
    ASSERT_TRUE(waitsFor(2s, 2));
    EXPECT_EQ(probes(), 1);
}

TEST_F(LiveFeedConnectionTest, AnExpiredSessionEndsTheRun)
{
    // Both answers are needed: the refused upgrade leads to the probe, and the probe's own 401 is
    // what ends the run.
    vudi.on("GET", "/api/auth/me",
            FakeReply::error(401, QStringLiteral("Sign in."), QStringLiteral("unauthorized")));
    feed->refuse(FakeReply::error(401, QStringLiteral("Sign in."), QStringLiteral("unauthorized")));
    int expiries = 0;
    workspace->setOnExpiry([&] { ++expiries; });
    const auto run = follow(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    // Expiry is reported once, and neither a pending wait nor a second attempt remains.
    EXPECT_EQ(expiries, 1);
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    EXPECT_EQ(vudi.requestsTo("/api/ws").size(), 1);
}

TEST_F(LiveFeedConnectionTest, AnOpeningThatStallsFailsAfterSixtySecondsIntoTheBackOff)
{
    vudi.setSilent(true);
    const auto run = follow(std::nullopt);
    ASSERT_TRUE(vudi.waitForSilentConnections(1));
    // Answers are switched on again once the stalled attempt is under way, since the probe that
    // follows its failure goes to the same server.
    vudi.setSilent(false);

    // Stops one millisecond before the limit. Events are processed so that a failure that came too
    // early would show up as a probe or as a changed delay.
    clock.advance(59'999ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.pendingDelays(), QList<std::chrono::milliseconds>{60s});
    EXPECT_EQ(probes(), 0);
    clock.advance(1ms);
    // Crossing 60,000 ms replaces the 60 s limit with the first back-off wait of 1 s, together
    // with one probe, just as after a refusal.
    ASSERT_TRUE(waitUntil([&] {
        return probes() == 1 && clock.pendingDelays() == QList<std::chrono::milliseconds>{1s};
    }));
    EXPECT_FALSE(workspace->openChat().connected());

    clock.advance(1s);
    FakeSocketClient* peer = connection(1);
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));
    EXPECT_FALSE(run->done);
}

TEST_F(LiveFeedConnectionTest, ARefusalAsSignedOutChecksTheSessionWhereverTheSeriesIs)
{
    int expiries = 0;
    workspace->setOnExpiry([&] { ++expiries; });
    // The same sequence runs with a session that is still alive and then with one that has ended.
    // Only the probe's answer differs, so it alone decides whether the run goes on.
    for (const bool ended : {false, true}) {
        vudi.on("GET", "/api/auth/me",
                FakeReply::json(200, QJsonObject{{QStringLiteral("user"), QJsonObject{}}}));
        feed->refuse(FakeReply::error(503, QStringLiteral("Busy."), QStringLiteral("busy")));
        // The server's counters carry over between passes, so expectations are relative. The first
        // pass leaves three attempts and two probes behind, and the second counts on from there.
        const int before = probes();
        const int attempts = int(vudi.requestsTo("/api/ws").size());
        const auto run = follow(std::nullopt);
        ASSERT_TRUE(waitsFor(1s, attempts + 1));
        clock.advance(1s);
        ASSERT_TRUE(waitsFor(2s, attempts + 2));
        // Two failures have happened but only the first was probed. This sets up the middle of a
        // series, where an ordinary failure would bring no further probe.
        EXPECT_EQ(probes(), before + 1);

        // The server ends the session while the feed is down.
        feed->refuse(
            FakeReply::error(401, QStringLiteral("Sign in."), QStringLiteral("unauthorized")));
        if (ended)
            vudi.on(
                "GET", "/api/auth/me",
                FakeReply::error(401, QStringLiteral("Sign in."), QStringLiteral("unauthorized")));
        // Lets the third attempt go, which is now refused as signed out and has to bring a second
        // probe although the series is not new.
        clock.advance(2s);
        if (ended) {
            ASSERT_TRUE(waitUntil([&] { return run->done; }));
            EXPECT_EQ(expiries, 1);
            EXPECT_TRUE(clock.pendingDelays().isEmpty());
        } else {
            // A session still alive leaves the back-off running.
            ASSERT_TRUE(waitsFor(4s, attempts + 3));
            EXPECT_EQ(expiries, 0);
            // Ends the surviving run, so that the next pass has the feed and the clock's delays to
            // itself.
            run->cancellation.cancel();
        }
        EXPECT_EQ(probes(), before + 2);
    }
}

TEST_F(LiveFeedConnectionTest, AProbeThatFailsOtherwiseLeavesTheBackOffAlone)
{
    // An error of 500 does not show that the session has ended. The run must neither report expiry
    // nor raise an alert, and the waits go on from 1 s to 2 s.
    vudi.on("GET", "/api/auth/me",
            FakeReply::error(500, QStringLiteral("Oops."), QStringLiteral("internal")));
    feed->refuse(FakeReply::error(502, QStringLiteral("Gateway."), QStringLiteral("gateway")));
    int expiries = 0;
    workspace->setOnExpiry([&] { ++expiries; });
    const auto run = follow(std::nullopt);
    ASSERT_TRUE(waitsFor(1s, 1));
    clock.advance(1s);
    ASSERT_TRUE(waitsFor(2s, 2));
    EXPECT_EQ(expiries, 0);
    EXPECT_EQ(probes(), 1);
    EXPECT_FALSE(workspace->alerts().error().has_value());
}

TEST_F(LiveFeedConnectionTest,
       OnlyAReconnectionAfterAFailureRefreshesReloadsAndEverySubscriptionResends)
{
    serveHistory(QStringLiteral("c1"));
    PartWrites::setChats(*workspace, {chatRecord(QStringLiteral("c1"))});
    workspace->openChat().select(QStringLiteral("c1"));
    // Gives the resend something to do; without a pending delivery the counter would stay at 0 on
    // both connections.
    holdDelivery(QStringLiteral("c1"));
    countResends();
    const auto run = follow(QStringLiteral("c1"));

    FakeSocketClient* first = connection(1);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->openChat().connected() && *resends == 1; }));
    ASSERT_TRUE(waitUntil([&] { return historyLoads(QStringLiteral("c1")) == 1; }));
    // The ping wait is the only timer after a first connection, so no delayed reload or list
    // refresh has been scheduled.
    EXPECT_EQ(clock.pendingDelays(), QList<std::chrono::milliseconds>{20s});

    first->drop();
    ASSERT_TRUE(waitsFor(1s, 1));
    clock.advance(1s);
    FakeSocketClient* second = connection(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(sent(second, 0), subscribeFrame(QStringLiteral("c1")));
    ASSERT_TRUE(waitUntil([&] { return *resends == 2; }));
    // After a reconnection two timers join the ping wait: the history reload at 200 ms and the
    // chat list refresh at 350 ms.
    EXPECT_EQ(clock.pendingDelays(), (QList<std::chrono::milliseconds>{200ms, 350ms, 20s}));

    clock.advance(200ms);
    EXPECT_TRUE(waitUntil([&] { return historyLoads(QStringLiteral("c1")) == 2; }));
    // The history has been loaded again at 200 ms, but the list must not have been asked for yet.
    // The next 150 ms bring the clock to 350 ms and set it off.
    EXPECT_TRUE(vudi.requestsTo("/api/chats").isEmpty());
    clock.advance(150ms);
    EXPECT_TRUE(waitUntil([&] { return vudi.requestsTo("/api/chats").size() == 1; }));
    EXPECT_TRUE(workspace->openChat().connected());
}

TEST_F(LiveFeedConnectionTest, NothingIsResentWhenTheOutboxHoldsNothing)
{
    countResends();
    const auto run = follow(std::nullopt);
    ASSERT_NE(connection(1), nullptr);
    // The first connection is where a pending delivery would be resent, so the counter is read
    // after the run has connected.
    ASSERT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));
    EXPECT_EQ(*resends, 0);
}

TEST_F(LiveFeedConnectionTest, TextAndBinaryMessagesAreBothApplied)
{
    const auto run = follow(std::nullopt);
    FakeSocketClient* peer = connection(1);
    ASSERT_NE(peer, nullptr);
    push(peer, errorFrame(QStringLiteral("From text.")));
    ASSERT_TRUE(
        waitUntil([&] { return workspace->alerts().error() == QStringLiteral("From text."); }));
    // The same kind of JSON object is sent as UTF-8 bytes in a binary frame. Its different wording
    // shows that this message, and not the earlier one, set the alert.
    peer->sendBinary(textOf(errorFrame(QStringLiteral("From binary."))).toUtf8());
    ASSERT_TRUE(
        waitUntil([&] { return workspace->alerts().error() == QStringLiteral("From binary."); }));
    EXPECT_TRUE(peer->isConnected());
}

// One bad message per row. The name also becomes the suffix of the test's name, so it is limited
// to letters, digits and underscores.
struct Malformed
{
    const char* name;
    QByteArray message;
    bool binary;
};

// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const Malformed& row, std::ostream* out)
{
    *out << row.name;
}

class LiveFeedMalformedTest : public LiveFeedConnectionTest,
                              public testing::WithParamInterface<Malformed>
{};

// After a failed attempt the wait would be 2 s; the bad message itself counts as a message
// received, so the session is probed again before a 1 s wait.
TEST_P(LiveFeedMalformedTest, AMessageThatIsNotAJsonObjectFailsTheConnection)
{
    const auto run = follow(std::nullopt);
    FakeSocketClient* first = connection(1);
    ASSERT_NE(first, nullptr);
    first->drop();
    ASSERT_TRUE(waitsFor(1s, 1));
    clock.advance(1s);
    FakeSocketClient* peer = connection(2);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));
    EXPECT_EQ(probes(), 1);

    // Bytes that are not valid UTF-8 would be altered by fromUtf8, so such a row goes out as a
    // binary frame.
    if (GetParam().binary)
        peer->sendBinary(GetParam().message);
    else
        peer->sendText(QString::fromUtf8(GetParam().message));
    ASSERT_TRUE(waitsFor(1s, 2));
    EXPECT_EQ(probes(), 2);
    EXPECT_FALSE(workspace->openChat().connected());
    EXPECT_TRUE(peer->waitForDisconnected());
    // The client ends the connection itself with 1001, going away, and the bad message does not
    // surface as an alert.
    EXPECT_EQ(peer->closeCodeReceived(), 1001);
    EXPECT_FALSE(workspace->alerts().error().has_value());
}

// Several rows are valid JSON, such as an array, a number and null, because parsing alone must not
// be enough: the top level has to be an object. The binary row gives its length explicitly.
INSTANTIATE_TEST_SUITE_P(
    Messages, LiveFeedMalformedTest,
    testing::Values(Malformed{"not_json", "hello", false}, Malformed{"array", "[{}]", false},
                    Malformed{"number", "42", false}, Malformed{"string", "\"ping\"", false},
                    Malformed{"null", "null", false}, Malformed{"empty", "", false},
                    Malformed{"binary_garbage", QByteArray("\xff\xfe{", 3), true},
                    Malformed{"truncated_object", "{\"type\":", false}),
    [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST_F(LiveFeedConnectionTest, AChangedOpenChatEndsEachConnectionAtItsNextMessageWithoutWaiting)
{
    workspace->openChat().select(QStringLiteral("c1"));
    serveHistory(QStringLiteral("c1"));
    const auto run = follow(QStringLiteral("c1"));
    FakeSocketClient* first = connection(1);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));
    const auto connectedChanges = announcements(workspace->openChat(), OpenChat::Connected);

    // The run still follows c1 while the open chat is now c2. Nothing happens until a message
    // arrives, since that is when the run compares the two.
    workspace->openChat().select(QStringLiteral("c2"));
    push(first, errorFrame(QStringLiteral("Not for this run.")));
    FakeSocketClient* second = connection(2);
    ASSERT_NE(second, nullptr);
    // The run reconnects for its own chat and does not pick up the new selection. Following c2
    // takes a new run.
    EXPECT_EQ(sent(second, 0), subscribeFrame(QStringLiteral("c1")));
    EXPECT_TRUE(first->waitForDisconnected());
    EXPECT_EQ(first->closeCodeReceived(), 1001);

    push(second, errorFrame(QStringLiteral("Not for this run either.")));
    ASSERT_NE(connection(3), nullptr);
    // Messages that arrive after the selection changed are dropped, not applied: neither text
    // became an alert. Nor is this treated as a failure, so there is no probe and the connected
    // state does not flicker.
    EXPECT_FALSE(workspace->alerts().error().has_value());
    EXPECT_EQ(probes(), 0);
    EXPECT_TRUE(workspace->openChat().connected());
    EXPECT_EQ(*connectedChanges, 0);
    EXPECT_FALSE(run->done);

    // The caller replaces the run for the new chat; the old one ends at its next check.
    serveHistory(QStringLiteral("c2"));
    const auto replacement = follow(QStringLiteral("c2"));
    FakeSocketClient* current = connection(4);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(sent(current, 0), subscribeFrame(QStringLiteral("c2")));
    // Index 2 is the third connection, which still belongs to the old run. The message makes that
    // run notice that it was replaced; it ends without opening a fifth socket.
    push(feed->clients().at(2), errorFrame(QStringLiteral("Old.")));
    EXPECT_TRUE(waitUntil([&] { return run->done; }));
    EXPECT_EQ(feed->clients().size(), 4);
}

TEST_F(LiveFeedConnectionTest, AReplacedRunNeverWritesConnected)
{
    const auto old = follow(std::nullopt);
    FakeSocketClient* first = connection(1);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));

    const auto newer = follow(std::nullopt);
    // Starting the newer run clears the connected state at once, before its own socket has opened.
    EXPECT_FALSE(workspace->openChat().connected());
    FakeSocketClient* second = connection(2);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));

    // Counting starts after the newer run has connected, so even a brief change to false and back
    // caused by the old run's end would be noticed.
    const auto connectedChanges = announcements(workspace->openChat(), OpenChat::Connected);
    first->drop();
    ASSERT_TRUE(waitUntil([&] { return old->done; }));
    EXPECT_TRUE(workspace->openChat().connected());
    EXPECT_EQ(*connectedChanges, 0);
    // For a replaced run the drop is simply the end: it neither probes the session nor reconnects,
    // and the client count stays at 2.
    EXPECT_EQ(probes(), 0);
    EXPECT_FALSE(newer->done);
    EXPECT_EQ(feed->clients().size(), 2);
}

TEST_F(LiveFeedConnectionTest, CancellingClosesTheSocketAtOnceWithGoingAway)
{
    const auto run = follow(std::nullopt);
    FakeSocketClient* peer = connection(1);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));

    run->cancellation.cancel();
    // Checked without processing events: the run must be finished when cancel() returns. The
    // socket's close handshake may still take a moment, hence the wait below.
    EXPECT_TRUE(run->done);
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    ASSERT_TRUE(peer->waitForDisconnected());
    EXPECT_EQ(peer->closeCodeReceived(), 1001);
    EXPECT_TRUE(peer->closeReasonReceived().isEmpty());
    EXPECT_EQ(feed->clients().size(), 1);
    EXPECT_EQ(probes(), 0);
}

TEST_F(LiveFeedConnectionTest, CancellingDuringTheWaitEndsTheRun)
{
    feed->refuse(FakeReply::error(503, QStringLiteral("Busy."), QStringLiteral("busy")));
    const auto run = follow(std::nullopt);
    ASSERT_TRUE(waitsFor(1s, 1));
    // Cancelling interrupts the 1 s back-off itself, so the run ends without the clock being moved
    // and leaves no timer behind.
    run->cancellation.cancel();
    EXPECT_TRUE(run->done);
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
}

TEST_F(LiveFeedConnectionTest, TheWorkspaceGoingAwayEndsTheRun)
{
    const auto run = follow(std::nullopt);
    FakeSocketClient* peer = connection(1);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->openChat().connected(); }));
    // Destroying the workspace has to finish the run on the spot, since afterwards there is no
    // state left for it to write to. The peer then sees the socket close.
    workspace.reset();
    EXPECT_TRUE(run->done);
    EXPECT_TRUE(peer->waitForDisconnected());
}

// One row of the watch table: what is open, how the workspace lists it, and the frame that the run
// must send. An absent device or chat means that none is passed to follow.
struct Watch
{
    const char* name;
    std::optional<QString> device;
    std::optional<QString> chat;
    // The open chat as listed: absent, an ordinary chat or a Voda session.
    enum Listing
    {
        unlisted,
        ordinary,
        voda
    } listing;
    QJsonObject expected;
};

void PrintTo(const Watch& row, std::ostream* out)
{
    *out << row.name;
}

class LiveFeedWatchTest : public LiveFeedConnectionTest, public testing::WithParamInterface<Watch>
{};

TEST_P(LiveFeedWatchTest, WatchReadyIsAnsweredWithTheWatchedView)
{
    const Watch& row = GetParam();
    // The selection and the listing are set up before the run starts, so they are in place when
    // the ready message is answered.
    if (row.chat) {
        workspace->openChat().select(row.chat);
        if (row.listing == Watch::voda) {
            // The Voda record is both listed and served as history, because the loaded record
            // replaces the listed one. Serving a plain record here could change the answer,
            // depending on which arrived first.
            serveHistory(*row.chat, vodaChat(*row.chat));
            PartWrites::setChats(*workspace, {Record(vodaChat(*row.chat))});
        } else {
            serveHistory(*row.chat);
            if (row.listing == Watch::ordinary)
                PartWrites::setChats(*workspace, {chatRecord(*row.chat)});
        }
    }
    const auto run = follow(row.chat, row.device);
    FakeSocketClient* peer = connection(1);
    ASSERT_NE(peer, nullptr);
    push(peer, QJsonObject{{QStringLiteral("type"), QStringLiteral("voda.watch.ready")}});
    // The first text is the opening ping or subscription, so the answer is the second one, at
    // index 1.
    ASSERT_TRUE(peer->waitForTexts(2));
    EXPECT_EQ(sent(peer, 1), row.expected);
    // One ready message must bring exactly one answer.
    EXPECT_EQ(peer->texts().size(), 2);
}

const QString typeKey = QStringLiteral("type");
const QString watchType = QStringLiteral("voda.watch");
const QString viewKey = QStringLiteral("view");

// The rows fix an order of precedence. A device wins even when a Voda chat is open; without a
// device, a chat listed as a Voda session gives the session view; the rest give the overview. The
// unlisted chat falls into that last group, since nothing marks it as a Voda session.
INSTANTIATE_TEST_SUITE_P(
    Views, LiveFeedWatchTest,
    testing::Values(
        Watch{"device_over_voda_chat", QStringLiteral("d1"), QStringLiteral("c1"), Watch::voda,
              QJsonObject{{typeKey, watchType},
                          {viewKey, QStringLiteral("device")},
                          {QStringLiteral("deviceId"), QStringLiteral("d1")}}},
        Watch{"device_without_chat", QStringLiteral("d1"), std::nullopt, Watch::unlisted,
              QJsonObject{{typeKey, watchType},
                          {viewKey, QStringLiteral("device")},
                          {QStringLiteral("deviceId"), QStringLiteral("d1")}}},
        Watch{"voda_session", std::nullopt, QStringLiteral("c1"), Watch::voda,
              QJsonObject{{typeKey, watchType},
                          {viewKey, QStringLiteral("session")},
                          {QStringLiteral("chatId"), QStringLiteral("c1")}}},
        Watch{"ordinary_chat", std::nullopt, QStringLiteral("c1"), Watch::ordinary,
              QJsonObject{{typeKey, watchType}, {viewKey, QStringLiteral("overview")}}},
        Watch{"unlisted_chat", std::nullopt, QStringLiteral("c1"), Watch::unlisted,
              QJsonObject{{typeKey, watchType}, {viewKey, QStringLiteral("overview")}}},
        Watch{"nothing_open", std::nullopt, std::nullopt, Watch::unlisted,
              QJsonObject{{typeKey, watchType}, {viewKey, QStringLiteral("overview")}}}),
    [](const testing::TestParamInfo<Watch>& info) { return std::string(info.param.name); });

} // namespace
