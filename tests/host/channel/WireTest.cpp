/*
 * Checks the rules for frames as JSON text: how they are encoded, which incoming texts are refused
 * and for what reason, which identifiers are valid, and how a payload is cut into chunk frames.
 * Decoding is tested mostly through refusal(), which turns the exception into its code so that a
 * table row can state it. Sizes are limits in UTF-8 bytes, and several are written out as literals
 * so that a changed constant fails here.
 */
#include "host/channel/Wire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gmock/gmock.h>
#include <ostream>

namespace {

QJsonObject parsed(const QString& text)
{
    // Text that is not a JSON object gives an empty object instead of an error.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The reason decode() refused the text with, or "" when it took it.
QString refusal(const QString& text, std::optional<int> negotiated)
{
    try {
        // The decoded frame is dropped, as only the exception matters here.
        Wire::decode(text, negotiated);
    } catch (const Wire::Refused& refused) {
        return refused.code();
    }
    // Qt treats a null and an empty string as equal, so this matches the "" in the rows.
    return QString();
}

// A frame whose JSON text is exactly `bytes` long once encoded.
QJsonObject frameOfSize(qsizetype bytes)
{
    const QJsonObject empty{{QStringLiteral("type"), QStringLiteral("replicate")},
                            {QStringLiteral("data"), QString()}};
    // Encoding adds "v", so the fixed part is measured from encoded text:
    // {"data":"","type":"replicate","v":1} is 36 bytes. Each x then adds exactly one byte, as it
    // needs no escape; for 524,288 bytes that makes 524,252 of them. The size asked for must not
    // be below the fixed part, and the result holds for a one-digit version only.
    const qsizetype base = Wire::encode(empty, 1).toUtf8().size();
    QJsonObject frame = empty;
    frame.insert(QStringLiteral("data"), QString(bytes - base, QLatin1Char('x')));
    return frame;
}

// The 9 in the frame gives way to the negotiated 1. Keys are sorted at both levels, with capitals
// before small letters, and accents stay as they are and are not turned into escapes.
TEST(WireTest, EncodesWithSortedKeysUnescapedSlashesAndTheNegotiatedVersion)
{
    const QJsonObject frame{
        {QStringLiteral("type"), QStringLiteral("rpc.req")},
        {QStringLiteral("v"), 9},
        {QStringLiteral("method"), QStringLiteral("files/get")},
        {QStringLiteral("params"),
         QJsonObject{{QStringLiteral("z"), 1}, {QStringLiteral("a"), QStringLiteral("é/ü")}}},
        {QStringLiteral("Big"), true},
    };
    EXPECT_EQ(Wire::encode(frame, 1),
              QString::fromUtf8(R"({"Big":true,"method":"files/get","params":{"a":"é/ü","z":1},)"
                                R"("type":"rpc.req","v":1})"));
}

TEST(WireTest, EncodesAFrameOfExactlyTheLimitAndRefusesOneByteMore)
{
    const QString fits = Wire::encode(frameOfSize(Wire::maxFrameBytes), 1);
    EXPECT_EQ(fits.toUtf8().size(), 524'288);
    try {
        Wire::encode(frameOfSize(Wire::maxFrameBytes + 1), 1);
        // Reached only when encode() returns without throwing.
        ADD_FAILURE() << "a frame of 524,289 bytes was encoded";
    } catch (const Wire::Refused& refused) {
        EXPECT_EQ(refused, Wire::Refused(QStringLiteral("frame_too_large")));
    }
}

struct DecodeRow
{
    const char* name;
    QString text;
    // Empty while no version has been agreed, as before the hello is acknowledged.
    std::optional<int> negotiated;
    // Empty when the frame is taken.
    const char* reason;
};

void PrintTo(const DecodeRow& row, std::ostream* out)
{
    *out << row.name;
}

class WireDecodeTest : public testing::TestWithParam<DecodeRow>
{};

// Each row breaks one rule or more and names the first that must catch it. The order is size,
// JSON, type, version, chat id; a row that breaks two rules pins their order.
TEST_P(WireDecodeTest, ChecksInOrder)
{
    const DecodeRow& row = GetParam();
    EXPECT_EQ(refusal(row.text, row.negotiated), QString::fromLatin1(row.reason));
}

QString raw(const char* text)
{
    return QString::fromUtf8(text);
}

// Over the limit in UTF-8 while under it in characters: two bytes each.
QString oversizedAccents()
{
    // The text around the accents is 28 bytes, so the total is 28 + 2 * 262,140 = 524,308 bytes,
    // 20 over the limit, in only 262,168 characters.
    return raw(R"({"type":"flow","v":1,"x":")") + QString(262'140, QChar(0xe9)) + raw(R"("})");
}

const std::optional<int> none;

// A newer version is taken for hello.ack, error and update_required but not for flow, while zero
// and negative versions are refused even for those. 1.0 passes because JSON does not tell it from
// 1, whereas text and booleans are not converted. A chat id may be absent, but once the key is
// there its value must be valid, so null is refused. The row of 524,289 braces is one byte over
// the limit and is refused for its size before it is parsed.
INSTANTIATE_TEST_SUITE_P(
    Frames, WireDecodeTest,
    testing::Values(
        DecodeRow{"flow", raw(R"({"type":"flow","v":1,"handled":3})"), none, ""},
        DecodeRow{"flowNegotiated", raw(R"({"type":"flow","v":1})"), 1, ""},
        DecodeRow{"flowNewerVersion", raw(R"({"type":"flow","v":2})"), 1, "unsupported_protocol"},
        DecodeRow{"flowNewerUnnegotiated", raw(R"({"type":"flow","v":2})"), none,
                  "unsupported_protocol"},
        DecodeRow{"helloAckNewerVersion", raw(R"({"type":"hello.ack","v":2})"), 1, ""},
        DecodeRow{"errorNewerVersion", raw(R"({"type":"error","v":2})"), none, ""},
        DecodeRow{"updateRequiredNewer", raw(R"({"type":"update_required","v":5})"), none, ""},
        DecodeRow{"helloAckZero", raw(R"({"type":"hello.ack","v":0})"), none,
                  "unsupported_protocol"},
        DecodeRow{"errorNegative", raw(R"({"type":"error","v":-1})"), 1, "unsupported_protocol"},
        DecodeRow{"flowZero", raw(R"({"type":"flow","v":0})"), 1, "unsupported_protocol"},
        DecodeRow{"versionMissing", raw(R"({"type":"flow"})"), 1, "unsupported_protocol"},
        DecodeRow{"versionText", raw(R"({"type":"flow","v":"1"})"), 1, "unsupported_protocol"},
        DecodeRow{"versionBoolean", raw(R"({"type":"flow","v":true})"), 1, "unsupported_protocol"},
        DecodeRow{"versionFraction", raw(R"({"type":"flow","v":1.5})"), 1, "unsupported_protocol"},
        DecodeRow{"versionWholeFraction", raw(R"({"type":"flow","v":1.0})"), 1, ""},
        DecodeRow{"hostTypeFromVudi", raw(R"({"type":"hello","v":1,"protocol":1})"), none,
                  "unknown_type"},
        DecodeRow{"typeMissing", raw(R"({"v":1})"), none, "unknown_type"},
        DecodeRow{"typeNumber", raw(R"({"type":7,"v":1})"), none, "unknown_type"},
        // The type is checked before the version.
        DecodeRow{"unknownTypeAndVersion", raw(R"({"type":"nope","v":0})"), none, "unknown_type"},
        DecodeRow{"notJson", raw("flow"), none, "bad_json"},
        DecodeRow{"array", raw(R"([{"type":"flow","v":1}])"), none, "bad_json"},
        DecodeRow{"trailingGarbage", raw(R"({"type":"flow","v":1} x)"), none, "bad_json"},
        DecodeRow{"empty", QString(), none, "bad_json"},
        DecodeRow{"chatIdValid", raw(R"({"type":"stop","v":1,"chatId":"a1:b.c_d-e"})"), 1, ""},
        DecodeRow{"chatIdNumber", raw(R"({"type":"stop","v":1,"chatId":12})"), 1, "bad_frame"},
        DecodeRow{"chatIdEmpty", raw(R"({"type":"stop","v":1,"chatId":""})"), 1, "bad_frame"},
        DecodeRow{"chatIdNull", raw(R"({"type":"stop","v":1,"chatId":null})"), 1, "bad_frame"},
        DecodeRow{"chatIdHyphenFirst", raw(R"({"type":"stop","v":1,"chatId":"-a"})"), 1,
                  "bad_frame"},
        // The version is checked before the chat id.
        DecodeRow{"badChatIdAndVersion", raw(R"({"type":"stop","v":2,"chatId":"-a"})"), 1,
                  "unsupported_protocol"},
        DecodeRow{"oversizedNotJson", QString(524'289, QLatin1Char('{')), none, "frame_too_large"},
        DecodeRow{"oversizedInUtf8", oversizedAccents(), none, "frame_too_large"}),
    [](const testing::TestParamInfo<DecodeRow>& info) { return info.param.name; });

TEST(WireTest, DecodesTheFrameUnchangedVersionIncluded)
{
    const QString text =
        raw(R"({"type":"rpc.req","v":1,"id":"r1","params":{"path":"a/b"},"chatId":"c"})");
    // Nothing is stripped or normalised: decode() gives the same object as a plain parse, "v" and
    // "chatId" included.
    EXPECT_EQ(Wire::decode(text, std::nullopt), parsed(text));
}

TEST(WireTest, AcceptsTheEighteenTypesOfVudiAndNoOther)
{
    EXPECT_EQ(Wire::fromVudi().size(), 18);
    for (const QString& type : Wire::fromVudi()) {
        const QJsonObject frame{{QStringLiteral("type"), type}};
        // encode() supplies a matching version, so the type is the only thing left to refuse. It
        // also shows that none of these types needs a chat id to be taken.
        EXPECT_EQ(refusal(Wire::encode(frame, 1), 1), QString()) << type.toStdString();
    }
    // Types the host sends, such as auth.renew and replicate, are refused when they come from
    // Vudi. The last two show that the match is exact in case and does not trim spaces.
    for (const char* type :
         {"hello", "sessions", "auth.renew", "replicate", "session.open", "FLOW", "flow "}) {
        const QJsonObject frame{{QStringLiteral("type"), QString::fromUtf8(type)}};
        EXPECT_EQ(refusal(Wire::encode(frame, 1), 1), QStringLiteral("unknown_type")) << type;
    }
}

struct IdRow
{
    const char* name;
    // Absent and empty are separate cases, and both are invalid.
    std::optional<QString> id;
    bool valid;
};

void PrintTo(const IdRow& row, std::ostream* out)
{
    *out << row.name;
}

class WireIdTest : public testing::TestWithParam<IdRow>
{};

TEST_P(WireIdTest, MatchesTheIdentifierRule)
{
    EXPECT_EQ(Wire::validId(GetParam().id), GetParam().valid);
}

// The rows set out the rule: 1 to 128 characters, the first an ASCII letter or digit, the rest
// also colon, dot, underscore or hyphen. The trailing newline has its own row because a pattern
// ending in $ can match just before a final newline and would let it through.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, WireIdTest,
    testing::Values(IdRow{"oneLetter", QStringLiteral("a"), true},
                    IdRow{"oneDigit", QStringLiteral("7"), true},
                    IdRow{"punctuationAfterFirst", QStringLiteral("Chat:1.2_3-4"), true},
                    IdRow{"longest", QString(128, QLatin1Char('a')), true},
                    IdRow{"tooLong", QString(129, QLatin1Char('a')), false},
                    IdRow{"absent", std::nullopt, false}, IdRow{"empty", QString(), false},
                    IdRow{"underscoreFirst", QStringLiteral("_a"), false},
                    IdRow{"dotFirst", QStringLiteral(".a"), false},
                    IdRow{"colonFirst", QStringLiteral(":a"), false},
                    IdRow{"hyphenFirst", QStringLiteral("-a"), false},
                    IdRow{"slash", QStringLiteral("a/b"), false},
                    IdRow{"space", QStringLiteral("a b"), false},
                    IdRow{"trailingNewline", QStringLiteral("a\n"), false},
                    IdRow{"nonAscii", QString::fromUtf8("caf\u00e9"), false}),
    [](const testing::TestParamInfo<IdRow>& info) { return info.param.name; });

// "index" and "data" hold wrong values on purpose: chunks() must overwrite them and carry "type"
// and "id" over.
QJsonObject chunkHead()
{
    return {{QStringLiteral("type"), QStringLiteral("file")},
            {QStringLiteral("id"), QStringLiteral("call-1")},
            {QStringLiteral("index"), 99},
            {QStringLiteral("data"), QStringLiteral("stale")}};
}

// An empty payload still gives a frame, so the receiver gets a "last" to finish on.
TEST(WireTest, AnEmptyPayloadIsOneEmptyLastChunk)
{
    const QList<QJsonObject> frames = Wire::chunks(QByteArray(), chunkHead(), Wire::maxChunkBytes);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].value(QStringLiteral("index")).toInteger(), 0);
    EXPECT_EQ(frames[0].value(QStringLiteral("last")), QJsonValue(true));
    // A missing key would read as undefined, which does not equal an empty string, so this also
    // proves the member is there.
    EXPECT_EQ(frames[0].value(QStringLiteral("data")), QJsonValue(QString()));
    EXPECT_EQ(frames[0].value(QStringLiteral("id")), QJsonValue(QStringLiteral("call-1")));
}

TEST(WireTest, SplitsAPayloadOneByteOverTwiceTheSliceIntoThreeChunks)
{
    const qsizetype max = Wire::maxChunkBytes;
    // Two full slices and a single byte, which forces a third chunk. The values repeat every 251
    // bytes, out of step with the slices, so slices that were swapped or repeated would not join
    // to the same payload.
    QByteArray payload(2 * max + 1, Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(i % 251);
    const QList<QJsonObject> frames = Wire::chunks(payload, chunkHead(), max);
    ASSERT_EQ(frames.size(), 3);
    QByteArray joined;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QJsonObject& frame = frames[i];
        EXPECT_EQ(frame.value(QStringLiteral("index")).toInteger(), i);
        EXPECT_EQ(frame.value(QStringLiteral("last")).toBool(), i == 2);
        EXPECT_EQ(frame.value(QStringLiteral("type")), QJsonValue(QStringLiteral("file")));
        EXPECT_EQ(frame.value(QStringLiteral("id")), QJsonValue(QStringLiteral("call-1")));
        const QString data = frame.value(QStringLiteral("data")).toString();
        EXPECT_FALSE(data.contains(QLatin1Char('\n')));
        // With this option a bad character gives an empty result, so the joined bytes come out
        // short and the last comparison fails.
        joined += QByteArray::fromBase64(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Every chunk frame of a full slice still fits a frame.
        EXPECT_LE(Wire::encode(frame, 1).toUtf8().size(), Wire::maxFrameBytes);
    }
    EXPECT_EQ(QByteArray::fromBase64(frames[2].value(QStringLiteral("data")).toString().toLatin1())
                  .size(),
              1);
    // Base64 writes four characters for every three bytes or part of three: 436,908 characters are
    // 109,227 groups. That leaves 524,288 - 436,908 = 87,380 bytes of a frame for the head and the
    // other members.
    EXPECT_EQ(frames[0].value(QStringLiteral("data")).toString().size(), 436'908);
    EXPECT_EQ(joined, payload);
}

} // namespace
