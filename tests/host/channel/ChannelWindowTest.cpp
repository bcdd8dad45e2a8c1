/*
 * Checks which frames the channel sends, holds back or drops. A frame passed to send() with true
 * is subject to a window of 48 frames that Vudi has not yet reported as handled; one passed with
 * false goes out regardless. The peer reports progress in flow frames, and settle() sends a marker
 * behind everything else, so a frame missing before the marker was held or dropped and is not
 * merely late.
 */
#include "tests/host/channel/ChannelFixture.h"

namespace {

QJsonObject numbered(const char* type, int number)
{
    return {{QStringLiteral("type"), QString::fromUtf8(type)}, {QStringLiteral("n"), number}};
}

// The count is a running total since the connection opened, hello included, and not the number
// handled since the last report.
QString flow(int handled)
{
    return QStringLiteral(R"({"type":"flow","v":1,"handled":%1})").arg(handled);
}

class ChannelWindowTest : public ChannelFixture
{
protected:
    // The frames the peer received after the hello, as "type n".
    QStringList received(FakeSocketClient* peer) const
    {
        // Text 0 is the hello, so it is skipped. A frame without "n" would show up as 0.
        QStringList seen;
        for (const QString& text : peer->texts().mid(1)) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            seen.append(frame.value(QStringLiteral("type")).toString() + QLatin1Char(' ') +
                        QString::number(frame.value(QStringLiteral("n")).toInt()));
        }
        return seen;
    }

    // An unwindowed frame sent now arrives after everything sent before it.
    bool settle(FakeSocketClient* peer, int marker)
    {
        // The marker must be new within a test, as an earlier frame with the same number would end
        // the wait at once.
        channel->send(numbered("rpc.res", marker), false);
        return waitUntil(
            [&] { return received(peer).contains(QStringLiteral("rpc.res %1").arg(marker)); });
    }
};

TEST_F(ChannelWindowTest, HoldsWindowedFramesBeyondFortyEightOutstandingInTheirOrder)
{
    makeChannel();
    FakeSocketClient* peer = goOnline({QStringLiteral("replication")});
    ASSERT_NE(peer, nullptr);

    // The hello counts: 47 more make 48 outstanding.
    for (int n = 1; n <= 47; ++n)
        channel->send(numbered("replicate", n), true);
    // With 48 outstanding the window is full, so this frame is held. The session.event after it is
    // held too: the window does not depend on the type.
    channel->send(numbered("replicate", 48), true);
    channel->send(numbered("session.event", 49), true);
    // Answers to Vudi's calls never wait, and still count.
    ASSERT_TRUE(settle(peer, 100));
    QStringList expected;
    for (int n = 1; n <= 47; ++n)
        expected.append(QStringLiteral("replicate %1").arg(n));
    expected.append(QStringLiteral("rpc.res 100"));
    EXPECT_EQ(received(peer), expected);

    // 49 sent: handled 2 leaves 47 outstanding, room for exactly one.
    peer->sendText(flow(1));
    // The first report leaves 49 - 1 = 48 outstanding, which is still full. This one makes room,
    // and replicate 48 fills it again.
    peer->sendText(flow(2));
    // The channel has to have read the reports before the marker is sent, or replicate 48 would
    // land behind the marker.
    ASSERT_TRUE(roundTrip(peer));
    ASSERT_TRUE(settle(peer, 101));
    expected << QStringLiteral("replicate 48") << QStringLiteral("rpc.res 101");
    EXPECT_EQ(received(peer), expected);

    // A lower count than Vudi reported before changes nothing.
    peer->sendText(flow(0));
    ASSERT_TRUE(roundTrip(peer));
    ASSERT_TRUE(settle(peer, 102));
    expected << QStringLiteral("rpc.res 102");
    EXPECT_EQ(received(peer), expected);

    // A new windowed frame queues behind the held one.
    channel->send(numbered("receipt", 50), true);
    // 52 is everything sent so far: the hello, 48 replicate frames and the markers 100, 101 and
    // 102. Nothing is outstanding, so both held frames go out.
    peer->sendText(flow(52));
    ASSERT_TRUE(roundTrip(peer));
    ASSERT_TRUE(settle(peer, 103));
    expected << QStringLiteral("session.event 49") << QStringLiteral("receipt 50")
             << QStringLiteral("rpc.res 103");
    EXPECT_EQ(received(peer), expected);
}

TEST_F(ChannelWindowTest, WithoutReplicationAgreedNothingIsHeld)
{
    makeChannel({}, {QStringLiteral("replication")});
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);
    for (int n = 1; n <= 60; ++n)
        channel->send(numbered("replicate", n), true);
    // The hello and all 60 frames, well past 48, with no flow report from the peer.
    ASSERT_TRUE(peer->waitForTexts(61));
    EXPECT_EQ(received(peer).size(), 60);
    EXPECT_EQ(received(peer).last(), QStringLiteral("replicate 60"));
}

TEST_F(ChannelWindowTest, FramesSentWhileNotOnlineAreLost)
{
    makeChannel();
    channel->send(numbered("session.open", 1), true);
    FakeSocketClient* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    // The peer is connected here but has not acknowledged the hello, so the channel is not online
    // yet. These frames are dropped like the one sent before connecting, and going online does not
    // bring them back.
    channel->send(numbered("rpc.res", 2), false);
    channel->send(numbered("replicate", 3), true);
    peer->sendText(QStringLiteral(R"({"type":"hello.ack","v":1})"));
    ASSERT_TRUE(waitUntil([&] { return channel->state() == ChannelState::online(); }));
    ASSERT_TRUE(settle(peer, 4));
    EXPECT_EQ(received(peer), QStringList{QStringLiteral("rpc.res 4")});
}

TEST_F(ChannelWindowTest, ATooLargeFrameIsDroppedAndTheTapTakesEverything)
{
    makeChannel();
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);
    QJsonObject huge = numbered("file", 1);
    // The data alone is as long as the limit, so the keys and quotes around it push the frame
    // over.
    huge.insert(QStringLiteral("data"), QString(Wire::maxFrameBytes, QLatin1Char('x')));
    channel->send(huge, false);
    ASSERT_TRUE(settle(peer, 2));
    EXPECT_EQ(received(peer), QStringList{QStringLiteral("rpc.res 2")});
    EXPECT_EQ(channel->state(), ChannelState::online());

    QList<QJsonObject> tapped;
    channel->tap = [&](const QJsonObject& frame) {
        tapped.append(frame);
    };
    channel->send(numbered("replicate", 3), true);
    channel->send(huge, false);
    // Checked without waiting, so the tap runs inside send(). It also gets the frame that is too
    // large for the wire.
    EXPECT_EQ(tapped, (QList<QJsonObject>{numbered("replicate", 3), huge}));
    // The tap holds a reference to the local list and must be gone before the list is. While set
    // it also takes frames away from the peer, so settle() would wait in vain for its marker.
    channel->tap = nullptr;
    ASSERT_TRUE(settle(peer, 4));
    EXPECT_EQ(received(peer),
              (QStringList{QStringLiteral("rpc.res 2"), QStringLiteral("rpc.res 4")}));
}

} // namespace
