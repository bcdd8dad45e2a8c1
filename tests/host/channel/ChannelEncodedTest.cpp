#include "tests/host/channel/ChannelFixture.h"

namespace ChannelEncodedTestLocal {

QJsonObject numbered(const char* type, int number)
{
    return {{QStringLiteral("type"), QString::fromUtf8(type)}, {QStringLiteral("n"), number}};
}

// The frame's text as the replication sends it, already encoded.
QByteArray encoded(const char* type, int number)
{
    return Wire::encode(numbered(type, number), Wire::protocolVersion).toUtf8();
}

class ChannelEncodedTest : public ChannelFixture
{
protected:
    // The texts the peer received after the hello.
    static QStringList received(FakeSocketClient* peer) { return peer->texts().mid(1); }

    // An unwindowed frame sent now arrives after everything sent before it.
    bool settle(FakeSocketClient* peer, int marker)
    {
        channel->send(numbered("rpc.res", marker), false);
        const QString text = QString::fromUtf8(encoded("rpc.res", marker));
        return waitUntil([&] { return received(peer).contains(text); });
    }
};

// Encoded and object frames share one window and one queue, and an encoded text goes out as it
// was given.
TEST_F(ChannelEncodedTest, EncodedFramesAreWindowedAndOrderedWithTheOthers)
{
    makeChannel();
    FakeSocketClient* peer = goOnline({QStringLiteral("replication")});
    ASSERT_NE(peer, nullptr);

    // The hello counts: 47 more make 48 outstanding.
    QStringList expected;
    for (int n = 1; n <= 47; ++n) {
        if (n % 2 == 0)
            channel->send(numbered("replicate", n), true);
        else
            channel->sendEncoded(encoded("replicate", n), true);
        expected.append(QString::fromUtf8(encoded("replicate", n)));
    }
    channel->sendEncoded(encoded("replicate", 48), true);
    channel->send(numbered("session.event", 49), true);
    channel->sendEncoded(encoded("replicate", 50), true);
    ASSERT_TRUE(settle(peer, 100));
    expected.append(QString::fromUtf8(encoded("rpc.res", 100)));
    EXPECT_EQ(received(peer), expected);

    // Room for two: the held frames leave in their order, the encoded one first.
    peer->sendText(QStringLiteral(R"({"type":"flow","v":1,"handled":3})"));
    ASSERT_TRUE(roundTrip(peer));
    ASSERT_TRUE(settle(peer, 101));
    expected << QString::fromUtf8(encoded("replicate", 48))
             << QString::fromUtf8(encoded("session.event", 49))
             << QString::fromUtf8(encoded("rpc.res", 101));
    EXPECT_EQ(received(peer), expected);

    // The last held one waits behind nothing else once there is room.
    peer->sendText(QStringLiteral(R"({"type":"flow","v":1,"handled":60})"));
    ASSERT_TRUE(roundTrip(peer));
    ASSERT_TRUE(settle(peer, 102));
    expected << QString::fromUtf8(encoded("replicate", 50))
             << QString::fromUtf8(encoded("rpc.res", 102));
    EXPECT_EQ(received(peer), expected);
}

// As with a frame that cannot be encoded: dropped, not counted against the window, the channel
// stays online.
TEST_F(ChannelEncodedTest, ATextOverTheFrameLimitIsDroppedUncounted)
{
    makeChannel();
    FakeSocketClient* peer = goOnline({QStringLiteral("replication")});
    ASSERT_NE(peer, nullptr);
    QByteArray huge = encoded("file", 1);
    huge.insert(1, "\"pad\":\"" + QByteArray(Wire::maxFrameBytes, 'p') + "\",");
    channel->sendEncoded(huge, true);
    // Were the dropped text counted, the 47th would wait.
    for (int n = 2; n <= 48; ++n)
        channel->sendEncoded(encoded("replicate", n), true);
    ASSERT_TRUE(settle(peer, 100));
    ASSERT_EQ(received(peer).size(), 48);
    EXPECT_EQ(received(peer).at(46), QString::fromUtf8(encoded("replicate", 48)));
    EXPECT_EQ(channel->state(), ChannelState::online());
}

TEST_F(ChannelEncodedTest, TheTapSeesEncodedFramesAsObjectsAndNothingGoesOut)
{
    makeChannel();
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);
    const QJsonObject head{{QStringLiteral("type"), QStringLiteral("replicate")},
                           {QStringLiteral("chatId"), QStringLiteral("chat-1")}};
    const QByteArray payload("journal lines\n");

    QList<QJsonObject> tapped;
    channel->tap = [&](const QJsonObject& frame) {
        tapped.append(frame);
    };
    for (const QByteArray& text : Wire::encodedChunks(payload, head, 5, Wire::protocolVersion))
        channel->sendEncoded(text, true);
    EXPECT_EQ(tapped, Wire::chunks(payload, head, 5));
    channel->tap = nullptr;
    ASSERT_TRUE(settle(peer, 1));
    EXPECT_EQ(received(peer), QStringList{QString::fromUtf8(encoded("rpc.res", 1))});
}

TEST_F(ChannelEncodedTest, EncodedFramesSentWhileNotOnlineAreLost)
{
    makeChannel();
    channel->sendEncoded(encoded("replicate", 1), true);
    FakeSocketClient* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    channel->sendEncoded(encoded("replicate", 2), true);
    peer->sendText(QStringLiteral(R"({"type":"hello.ack","v":1})"));
    ASSERT_TRUE(waitUntil([&] { return channel->state() == ChannelState::online(); }));
    ASSERT_TRUE(settle(peer, 3));
    EXPECT_EQ(received(peer), QStringList{QString::fromUtf8(encoded("rpc.res", 3))});
}

} // namespace ChannelEncodedTestLocal
