#include "host/channel/Wire.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <ostream>

namespace WireEncodedChunksTestLocal {

constexpr qsizetype max = Wire::maxChunkBytes;

struct PayloadRow
{
    const char* name;
    QByteArray payload;
};

QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) % 256);
    return bytes;
}

QByteArray everyByteValue()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(char(value));
    return bytes;
}

struct HeadRow
{
    const char* name;
    QJsonObject head;
};

void PrintTo(const PayloadRow& row, std::ostream* out)
{
    *out << row.name;
}

void PrintTo(const HeadRow& row, std::ostream* out)
{
    *out << row.name;
}

// A replication head; a head whose keys sort before, between and after the chunk members and
// that already holds them, with text the writer must escape; an empty head.
const HeadRow heads[] = {
    {"replication",
     {{QStringLiteral("type"), QStringLiteral("replicate")},
      {QStringLiteral("chatId"), QStringLiteral("chat-1")},
      {QStringLiteral("generation"), 3},
      {QStringLiteral("mode"), QStringLiteral("append")},
      {QStringLiteral("offset"), qint64(5'000'000'123)},
      {QStringLiteral("prefixSha256"), QString(64, QLatin1Char('a'))}}},
    {"crowded",
     {{QStringLiteral("a"), QStringLiteral("a/b \"q\" \\ \u00e9\u4e2d\U0001F600\n\t")},
      {QStringLiteral("data"), QStringLiteral("stale")},
      {QStringLiteral("e"), QJsonArray{1, 2.5, true, QJsonValue::Null}},
      {QStringLiteral("index"), 99},
      {QStringLiteral("j"), QJsonObject{{QStringLiteral("data"), -1}}},
      {QStringLiteral("last"), QStringLiteral("x")},
      {QStringLiteral("u"), -7},
      {QStringLiteral("v"), 9},
      {QStringLiteral("z"), 0.125}}},
    {"empty", {}},
};

class WireEncodedChunksTest : public testing::TestWithParam<std::tuple<PayloadRow, HeadRow>>
{};

// Byte for byte what the channel writes today for each frame of chunks(), and read back as that
// frame.
TEST_P(WireEncodedChunksTest, AreTheTextsEncodeGivesForEachChunk)
{
    const auto& [row, head] = GetParam();
    const QList<QJsonObject> frames = Wire::chunks(row.payload, head.head, max);
    const QList<QByteArray> texts = Wire::encodedChunks(row.payload, head.head, max, 1);
    ASSERT_EQ(texts.size(), frames.size());
    for (qsizetype i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(texts[i], Wire::encode(frames[i], 1).toUtf8()) << "frame " << i;
        // Encoding sets "v", so it is the one member the text does not give back.
        QJsonObject frame = frames[i];
        frame.remove(QStringLiteral("v"));
        EXPECT_EQ(Wire::unencoded(texts[i]), frame) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PayloadsAndHeads, WireEncodedChunksTest,
    testing::Combine(testing::Values(PayloadRow{"empty", {}}, PayloadRow{"one", patterned(1)},
                                     PayloadRow{"two", patterned(2)},
                                     PayloadRow{"three", patterned(3)},
                                     PayloadRow{"maxLessOne", patterned(max - 1)},
                                     PayloadRow{"max", patterned(max)},
                                     PayloadRow{"maxAndOne", patterned(max + 1)},
                                     PayloadRow{"threeMax", patterned(3 * max)},
                                     PayloadRow{"everyByteValue", everyByteValue()}),
                     testing::ValuesIn(heads)),
    [](const testing::TestParamInfo<std::tuple<PayloadRow, HeadRow>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST(WireEncodedChunksVersionTest, CarryTheNegotiatedVersion)
{
    const QJsonObject head{{QStringLiteral("type"), QStringLiteral("file")}};
    const QList<QJsonObject> frames = Wire::chunks(patterned(10), head, 4);
    const QList<QByteArray> texts = Wire::encodedChunks(patterned(10), head, 4, 2);
    ASSERT_EQ(texts.size(), 3);
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], Wire::encode(frames[i], 2).toUtf8());
}

// encode() refuses such a frame; the text is still given whole, for the channel to drop.
TEST(WireEncodedChunksVersionTest, AFrameOverTheLimitKeepsItsWholeText)
{
    const QJsonObject head{{QStringLiteral("type"), QStringLiteral("file")},
                           {QStringLiteral("pad"), QString(Wire::maxFrameBytes, QLatin1Char('p'))}};
    const QList<QByteArray> texts = Wire::encodedChunks(patterned(5), head, max, 1);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_GT(texts[0].size(), Wire::maxFrameBytes);
    EXPECT_THROW(Wire::encode(Wire::chunks(patterned(5), head, max)[0], 1), Wire::Refused);
    EXPECT_EQ(Wire::unencoded(texts[0]), Wire::chunks(patterned(5), head, max)[0]);
}

// Texts given back are filled again where nothing else holds them; one still held elsewhere (a
// frame the channel has not sent yet) is left as it is. Larger or smaller, each text is what
// encode() gives.
TEST(WireEncodedChunksReuseTest, FillsOnlyTextsNothingElseHolds)
{
    const QJsonObject head{{QStringLiteral("type"), QStringLiteral("replicate")}};
    QList<QByteArray> before = Wire::encodedChunks(patterned(3 * max), head, max, 1);
    ASSERT_EQ(before.size(), 3);
    const QByteArray held = before[1];
    const char* const free0 = before[0].constData();
    for (const QByteArray& payload : {patterned(2 * max + 1), patterned(2 * max + max / 2)}) {
        const QList<QJsonObject> frames = Wire::chunks(payload, head, max);
        const QList<QByteArray> texts =
            Wire::encodedChunks(payload, head, max, 1, std::move(before));
        ASSERT_EQ(texts.size(), frames.size());
        for (qsizetype i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], Wire::encode(frames[i], 1).toUtf8()) << i;
        EXPECT_EQ(held, Wire::encodedChunks(patterned(3 * max), head, max, 1)[1]);
        before = texts;
    }
    EXPECT_EQ(before[0].constData(), free0);
    EXPECT_NE(before[1].constData(), held.constData());
}

} // namespace WireEncodedChunksTestLocal
