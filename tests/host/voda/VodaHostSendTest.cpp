#include "tests/host/voda/VodaHostFixture.h"

namespace VodaHostSendTestLocal {

class VodaHostSendTest : public VodaHostFixture
{
protected:
    void flow(FakeSocketClient* peer, int handled)
    {
        deliver(peer, {{QStringLiteral("type"), QStringLiteral("flow")},
                       {QStringLiteral("handled"), handled}});
    }

    // The texts the peer received after the hello, markers left out.
    static QStringList receivedTexts(FakeSocketClient* peer)
    {
        QStringList texts = peer->texts().mid(1);
        texts.removeIf([](const QString& text) { return text.contains(u"\"marker-"); });
        return texts;
    }
};

// A session's encoded frames go out as they are, in order with its other frames, and wait in
// the replication window like them.
TEST_F(VodaHostSendTest, EncodedFramesOfASessionGoOutWindowedAndUnchanged)
{
    makeHost();
    FakeSocketClient* peer = goOnline({QStringLiteral("replication")});
    ASSERT_NE(peer, nullptr);
    SessionHost& sessionHost = *host;
    const QJsonObject head{{QStringLiteral("type"), QStringLiteral("replicate")},
                           {QStringLiteral("chatId"), QStringLiteral("chat-a")}};
    const QList<QByteArray> texts =
        Wire::encodedChunks(QByteArray(48, 'j'), head, 1, Wire::protocolVersion);
    for (const QByteArray& encoded : texts)
        sessionHost.sendEncoded(encoded);
    const QJsonObject event{{QStringLiteral("type"), QStringLiteral("session.event")},
                            {QStringLiteral("chatId"), QStringLiteral("chat-a")}};
    sessionHost.send(event);
    QStringList expected;
    for (const QByteArray& encoded : texts)
        expected.append(QString::fromUtf8(encoded));

    // The hello and 47 of them fill the window of 48; the answers to the markers count too.
    flow(peer, 0);
    EXPECT_EQ(receivedTexts(peer), expected.mid(0, 47));

    flow(peer, 2);
    EXPECT_EQ(receivedTexts(peer), expected);

    flow(peer, 4);
    ASSERT_EQ(received(peer).size(), 49);
    EXPECT_EQ(withoutVersion(received(peer).last()), event);
}

} // namespace VodaHostSendTestLocal
