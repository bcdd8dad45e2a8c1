/*
 * Covers how a channel opens: the signed upgrade request, the hello, the wait for hello.ack and
 * the session pages that may follow. The tests build link and channel through the fixture, answer
 * as the server through a FakeSocketClient and compare the texts that peer received with what went
 * in. Summaries reach the channel through its sessions callback, which returns the fixture's list,
 * so a test fills that list before going online. Channel::pages is also called directly, without a
 * server, with budgets small enough to reach its edges. The last test pins the texts of
 * VelquarinHostInfo.
 */
#include "host/channel/VelquarinHostInfo.h"
#include "tests/host/LinkFixture.h"
#include "tests/host/channel/ChannelFixture.h"

#include <QSysInfo>
#include <ostream>

namespace {

using Transport = FakeVudi::Transport;

const QString connectPath = QStringLiteral("/api/voda/connect");

struct TransportRow
{
    const char* name;
    Transport transport;
};

// GoogleTest finds this by the argument's type and prints the row's name in a failure instead of
// its raw bytes. It has to stay in the namespace of the row type to be found.
void PrintTo(const TransportRow& row, std::ostream* out)
{
    *out << row.name;
}

class ChannelHandshakeTest : public ChannelFixture, public testing::WithParamInterface<TransportRow>
{
protected:
    // The fixture needs its transport while it is constructed, before any test body runs. GetParam
    // is static, so it can be called this early.
    ChannelHandshakeTest() : ChannelFixture(GetParam().transport) {}
};

TEST_P(ChannelHandshakeTest, SignsTheHandshakeSaysHelloAndIsOnlineOnlyOnHelloAck)
{
    // Kept in a variable so that the signature can be checked below against the key of the same
    // state the link was given.
    const HostState state = signedIn();
    makeChannel(state, {QStringLiteral("replication"), QStringLiteral("chunks")});
    EXPECT_EQ(channel->state(), ChannelState::offline(QStringLiteral("Not connected")));

    FakeSocketClient* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    const FakeRequest& upgrade = peer->request();
    EXPECT_EQ(upgrade.rawTarget, "/api/voda/connect");
    // Comparing with a list of one value also fails when the header is sent twice.
    EXPECT_EQ(upgrade.headerValues("authorization"), QList<QByteArray>{"Bearer access-1"});
    EXPECT_TRUE(signatureVerifies(state.key().publicKey(), QStringLiteral("GET"), connectPath,
                                  QStringLiteral("access-1"), upgrade));
    EXPECT_FALSE(upgrade.hasHeader("cookie"));
    // The hello has already arrived here, yet the channel is still connecting: sending the hello
    // does not make it online, the ack does.
    EXPECT_EQ(channel->state(), ChannelState::connecting());

    const QString kind = VudiLink::environmentKind();
    // Compared as a whole object below, so a missing, extra or changed key fails. The same kind
    // text fills both "os" and "kind", and the host name is cut to 256 characters.
    const QJsonObject hello{
        {QStringLiteral("type"), QStringLiteral("hello")},
        {QStringLiteral("v"), 1},
        {QStringLiteral("protocol"), 1},
        {QStringLiteral("minProtocol"), 1},
        {QStringLiteral("capabilities"),
         QJsonArray{QStringLiteral("replication"), QStringLiteral("chunks")}},
        {QStringLiteral("version"), QStringLiteral("0.1.0 test-host1")},
        {QStringLiteral("environment"),
         QJsonObject{{QStringLiteral("os"), kind},
                     {QStringLiteral("kind"), kind},
                     {QStringLiteral("hostLabel"), QSysInfo::machineHostName().left(256)}}},
        {QStringLiteral("background"), QJsonObject()},
        {QStringLiteral("update"), QJsonObject()},
        {QStringLiteral("sessions"), QJsonArray()},
        {QStringLiteral("moreSessions"), false},
    };
    EXPECT_EQ(nextFrame(peer, 0), hello);

    // The ack names one of the two offered capabilities and adds a number. The number is dropped
    // without the ack being refused, and "chunks", offered but not answered, is not agreed, which
    // leaves "replication" alone.
    peer->sendText(
        text({{QStringLiteral("type"), QStringLiteral("hello.ack")},
              {QStringLiteral("v"), 1},
              {QStringLiteral("capabilities"), QJsonArray{QStringLiteral("replication"), 7}}}));
    ASSERT_TRUE(waitUntil([&] { return channel->state() == ChannelState::online(); }));
    // The offline state a new channel begins in is not signalled, so the first recorded change is
    // to connecting.
    EXPECT_EQ(states, (QList<ChannelState>{ChannelState::connecting(), ChannelState::online()}));
    EXPECT_EQ(channel->agreed(), QSet<QString>{QStringLiteral("replication")});

    // With no sessions, nothing follows the hello.
    ASSERT_TRUE(roundTrip(peer));
    EXPECT_EQ(peer->texts().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Transports, ChannelHandshakeTest,
                         testing::Values(TransportRow{"ws", Transport::plain},
                                         TransportRow{"wss", Transport::tls}),
                         [](const testing::TestParamInfo<TransportRow>& info) {
                             return info.param.name;
                         });

TEST_F(ChannelFixture, TheHostsVersionTextReachesTheHello)
{
    link = std::make_unique<VudiLink>(signedIn(), store, clock, false, vudi.clientTls());
    // Built by hand because makeChannel passes a fixed version text. No sessions callback is set
    // here and the random source is left to its default; the hello still goes out. The link must
    // exist first, since the channel is given a reference to it.
    channel = std::make_unique<Channel>(*link, VelquarinHostInfo::version, QStringList(), clock);
    channel->start();
    ASSERT_TRUE(endpoint->waitForClients(1));
    const QJsonObject hello = nextFrame(endpoint->lastClient(), 0);
    EXPECT_EQ(hello.value(QStringLiteral("version")).toString(), VelquarinHostInfo::version);
}

// A session summary whose JSON text is exactly `bytes` long.
QJsonObject summaryOfSize(int number, qsizetype bytes)
{
    QJsonObject summary{
        {QStringLiteral("chatId"), QStringLiteral("c%1").arg(number, 5, 10, QLatin1Char('0'))},
        {QStringLiteral("pad"), QString()}};
    // Measures the summary with an empty pad, then fills the difference. The number is padded to
    // five digits, so the base is 28 bytes for numbers up to 99999; asking for 40 bytes adds 12
    // letters, each one byte in UTF-8.
    const qsizetype base = QJsonDocument(summary).toJson(QJsonDocument::Compact).size();
    summary.insert(QStringLiteral("pad"), QString(bytes - base, QLatin1Char('x')));
    return summary;
}

struct PagingRow
{
    const char* name;
    int count;
    // Length of each single summary as compact JSON, not of the whole list.
    qsizetype bytes;
    int inHello;
    // The summaries of each "sessions" frame after the hello.
    QList<int> pages;
};

void PrintTo(const PagingRow& row, std::ostream* out)
{
    *out << row.name;
}

class ChannelPagingTest : public ChannelFixture, public testing::WithParamInterface<PagingRow>
{};

// Follows the summaries through both routes, the hello and the later "sessions" frames, and puts
// them together again to show that paging neither loses, repeats nor reorders them.
TEST_P(ChannelPagingTest, SendsWhatDoesNotFitTheHelloAsSessionPagesAfterHelloAck)
{
    const PagingRow& row = GetParam();
    for (int number = 0; number < row.count; ++number)
        summaries.append(summaryOfSize(number, row.bytes));
    makeChannel();
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);
    // Waits for the least number of texts expected; the exact count is checked only after the
    // round trip, so that a surplus page can show up.
    ASSERT_TRUE(peer->waitForTexts(1 + int(row.pages.size())));
    ASSERT_TRUE(roundTrip(peer));

    const QJsonObject hello = nextFrame(peer, 0);
    const QJsonArray first = hello.value(QStringLiteral("sessions")).toArray();
    EXPECT_EQ(first.size(), row.inHello);
    EXPECT_EQ(hello.value(QStringLiteral("moreSessions")).toBool(), !row.pages.isEmpty());
    ASSERT_EQ(peer->texts().size(), 1 + row.pages.size());

    QList<QJsonValue> received(first.begin(), first.end());
    for (qsizetype page = 0; page < row.pages.size(); ++page) {
        const QJsonObject frame = nextFrame(peer, int(page) + 1);
        EXPECT_EQ(frame.value(QStringLiteral("type")).toString(), QStringLiteral("sessions"));
        // Page numbers start at 1, as the hello's own sessions take the place of page 0.
        EXPECT_EQ(frame.value(QStringLiteral("index")).toInteger(), page + 1);
        EXPECT_EQ(frame.value(QStringLiteral("last")).toBool(), page + 1 == row.pages.size());
        const QJsonArray sessions = frame.value(QStringLiteral("sessions")).toArray();
        EXPECT_EQ(sessions.size(), row.pages[page]);
        received.append(QList<QJsonValue>(sessions.begin(), sessions.end()));
    }
    // Every summary went out once, in order.
    ASSERT_EQ(received.size(), summaries.size());
    for (qsizetype i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i].toObject(), summaries[i]) << i;
}

// A page ends at 256 summaries or at its byte budget, whichever comes first. Of 600 small ones the
// hello takes 256, leaving 344, sent as 256 and 88. At 4,000 bytes each costs 4,001, so 130 take
// 520,130 bytes and the remaining 170 go out as 130 and 40.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ChannelPagingTest,
    testing::Values(PagingRow{"none", 0, 0, 0, {}},
                    PagingRow{"threeHundredSmall", 300, 40, 256, {44}},
                    PagingRow{"sixHundredSmall", 600, 40, 256, {256, 88}},
                    // Fits a page of its own but not the hello beside its other keys.
                    PagingRow{"firstTooLargeForTheHello", 1, 524'100, 0, {1}},
                    // 2,000 bytes each: 261 would fit by size, 256 is the most.
                    PagingRow{"bigSummaries", 300, 2000, 256, {44}},
                    // 4,000 bytes each: 130 fit the hello's budget and each page's.
                    PagingRow{"largerSummaries", 300, 4000, 130, {130, 40}}),
    [](const testing::TestParamInfo<PagingRow>& info) { return info.param.name; });

TEST(ChannelPagesTest, FillsEachPageUpToItsBudgetAndNoFurther)
{
    const QList<QJsonObject> three = {summaryOfSize(1, 99), summaryOfSize(2, 99),
                                      summaryOfSize(3, 99)};
    // Each costs its 99 bytes and one more.
    using Pages = QList<QList<QJsonObject>>;
    // The number given is the budget of the first page only. Three summaries cost 300, so 300
    // holds them all and 299 holds two. At 99 not even one fits: the first page stays empty and
    // all three move to the next, which has a larger budget. An empty list still gives one empty
    // page, the one for the hello.
    EXPECT_EQ(Channel::pages(three, 300), (Pages{three}));
    EXPECT_EQ(Channel::pages(three, 299), (Pages{three.mid(0, 2), three.mid(2)}));
    EXPECT_EQ(Channel::pages(three, 99), (Pages{{}, three}));
    EXPECT_EQ(Channel::pages({}, 0), (Pages{{}}));

    // A summary larger than a whole page still gets one, alone.
    const QList<QJsonObject> huge = {summaryOfSize(1, 600'000), summaryOfSize(2, 10)};
    // The first summary exceeds the 1,000 bytes of the first page, which therefore stays empty,
    // and it also fills the next page past its limit, so the small one has to start a third.
    EXPECT_EQ(Channel::pages(huge, 1000), (Pages{{}, huge.mid(0, 1), huge.mid(1)}));
}

TEST_F(ChannelFixture, HandsVudisFramesToTheHostAndKeepsItsOwn)
{
    makeChannel();
    FakeSocketClient* peer = goOnline();
    ASSERT_NE(peer, nullptr);

    const QJsonObject call{{QStringLiteral("type"), QStringLiteral("rpc.req")},
                           {QStringLiteral("v"), 1},
                           {QStringLiteral("id"), QStringLiteral("r1")},
                           {QStringLiteral("method"), QStringLiteral("files/get")}};
    peer->sendText(text(call));
    peer->sendText(QStringLiteral(R"({"type":"flow","v":1,"handled":1})"));
    peer->sendText(QStringLiteral(R"({"type":"auth.ack","v":1})"));
    peer->sendText(QStringLiteral(R"({"type":"vudi_restarting","v":1})"));
    // A message of raw bytes is read as UTF-8, with broken sequences replaced.
    peer->sendBinary("{\"type\":\"stop\",\"v\":1,\"chatId\":\"c1\",\"note\":\"a\xff\"}");
    ASSERT_TRUE(roundTrip(peer));

    // Two of the peer's frames are passed on, then the prompt.ack that roundTrip sends. The flow,
    // auth.ack and vudi_restarting frames are not signalled to the host, and none of them disturbs
    // the online state.
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0], call);
    EXPECT_EQ(frames[1].value(QStringLiteral("note")).toString(), QString::fromUtf8("a\uFFFD"));
    EXPECT_EQ(frames[2].value(QStringLiteral("type")).toString(), QStringLiteral("prompt.ack"));
    EXPECT_EQ(channel->state(), ChannelState::online());
}

TEST(VelquarinHostInfoTest, HoldsTheHostsTexts)
{
    // Six characters for "0.1.0 " and ten for the part after it, which is not compared.
    EXPECT_EQ(VelquarinHostInfo::version.size(), 16);
    EXPECT_TRUE(VelquarinHostInfo::version.startsWith(QLatin1String("0.1.0 ")));
    const QStringList disclosure(VelquarinHostInfo::disclosure.begin(),
                                 VelquarinHostInfo::disclosure.end());
    // Compares wording and order, so adding, moving or rewording a sentence has to be repeated
    // here.
    EXPECT_EQ(
        disclosure,
        (QStringList{
            QStringLiteral("Chats, tool output, diffs and any file content you or your apps open "
                           "travel through your Velquarin server and are stored with your chats."),
            QStringLiteral("Your repositories are not uploaded."),
            QStringLiteral("With memory on, recalled memories and instructions are written into "
                           "this computer's session files."),
            QStringLiteral("Remote work runs with the full permissions of your account on this "
                           "computer: whoever can use the Velquarin account can read, change and "
                           "run anything you can."),
            QStringLiteral("If you did not start this sign-in, or the account is not yours, do "
                           "not accept.")}));
    EXPECT_EQ(QString(VelquarinHostInfo::appControlConsent),
              QStringLiteral("App control lets your Velquarin apps (web, Android, iPhone, Mac) "
                             "start Pi in this folder, run its commands and read its files."));
    EXPECT_EQ(QString(VelquarinHostInfo::tavroConsent),
              QStringLiteral("Tavro delegation lets Tavro start and continue work in this folder "
                             "without asking you first. It needs App control."));
}

} // namespace
