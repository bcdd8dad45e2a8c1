/*
 * Checks how the pieces of a Base64 prompt are gathered into one JSON object. Each table row sends
 * its pieces through frame() into a single CommandChunks, which keeps what it has gathered between
 * calls of take, so the order of the pieces decides the outcome. The test counts early refusals
 * and then examines the outcome of the last piece and whether the collector is empty. A separate
 * test covers the limit on the total size.
 */
#include "host/voda/CommandChunks.h"

#include <QJsonDocument>
#include <gmock/gmock.h>
#include <ostream>
#include <vector>

namespace {

// These are also the ids passed to take as the expected ones, so a piece matches unless its row
// sets another chatId.
const QString chat = QStringLiteral("chat-1");
const QString command = QStringLiteral("cmd-1");

// One piece as Vudi would send it; absent fields stay out of the frame.
struct Piece
{
    // Optional so that a row can send no index at all, which must be refused, unlike index 0.
    std::optional<int> index;
    bool last = false;
    QByteArray data{};
    // Leaving this out is a state of its own: going from absent to 3 within a prompt is refused
    // just like going from 2 to 3.
    std::optional<int> generation{};
    QString chatId = chat;
    // Data that is sent as given instead of in Base64.
    std::optional<QString> rawData{};
};

// Each piece is encoded on its own and so has its own padding: five bytes become eight characters
// ending in "=". Padding can therefore occur in the middle of a prompt, not only at its end.
QJsonObject frame(const Piece& piece)
{
    QJsonObject frame{{QStringLiteral("type"), QStringLiteral("command")},
                      {QStringLiteral("chatId"), piece.chatId},
                      {QStringLiteral("commandId"), command},
                      {QStringLiteral("kind"), QStringLiteral("prompt")},
                      {QStringLiteral("data"),
                       piece.rawData.value_or(QString::fromLatin1(piece.data.toBase64()))}};
    if (piece.index)
        frame.insert(QStringLiteral("index"), *piece.index);
    // A false flag is sent by leaving the key out, so the collector must read a missing "last" as
    // more to come.
    if (piece.last)
        frame.insert(QStringLiteral("last"), true);
    if (piece.generation)
        frame.insert(QStringLiteral("generation"), *piece.generation);
    return frame;
}

// What the last piece of a row comes to.
enum class Ends
{
    // No piece had "last" set, so the collector must still hold what it gathered.
    waiting,
    outOfOrder,
    notJson,
    whole,
};

// Rows need at least one piece, because the test looks at pieces.back() and at the outcome of the
// final call.
struct Row
{
    const char* name;
    std::vector<Piece> pieces;
    Ends ends;
    // For a whole prompt: its "message".
    QString message{};
    // How many of the pieces before the last were refused.
    int refusedBefore = 0;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class CommandChunksRows : public testing::TestWithParam<Row>
{};

TEST_P(CommandChunksRows, GatherInOrderAndRefuseTheRest)
{
    const Row& row = GetParam();
    CommandChunks chunks;
    int refused = 0;
    CommandChunks::Outcome outcome;
    for (const Piece& piece : row.pieces) {
        outcome = chunks.take(frame(piece), chat, command);
        // Comparing addresses picks out the last piece, which works because the loop walks the
        // elements by reference. Its refusal is not counted, as the switch below checks it.
        if (&piece != &row.pieces.back() && std::holds_alternative<CommandChunks::Refused>(outcome))
            ++refused;
    }
    EXPECT_EQ(refused, row.refusedBefore);
    switch (row.ends) {
    case Ends::waiting:
        EXPECT_TRUE(std::holds_alternative<CommandChunks::Waiting>(outcome));
        EXPECT_FALSE(chunks.isEmpty());
        break;
    case Ends::outOfOrder:
    case Ends::notJson: {
        const auto* refusal = std::get_if<CommandChunks::Refused>(&outcome);
        // Ends the test before the null pointer would be dereferenced.
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->message, row.ends == Ends::outOfOrder ? CommandChunks::outOfOrder()
                                                                 : CommandChunks::notJson());
        // A refusal must also drop the earlier pieces, so that a new prompt can start at index 0.
        EXPECT_TRUE(chunks.isEmpty());
        break;
    }
    case Ends::whole: {
        const auto* whole = std::get_if<CommandChunks::Whole>(&outcome);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->payload.value(QLatin1String("message")).toString(), row.message);
        // Handing over the prompt must clear the collector, or the next one would meet leftovers.
        EXPECT_TRUE(chunks.isEmpty());
        break;
    }
    }
}

// 25 bytes. The cuts in the table fall inside tokens: left(5) ends in the middle of the word
// message, so no piece is JSON by itself and parsing has to wait for the last one.
const QByteArray prompt = R"({"message":"hello there"})";

// Some rows pin finer rules. In "restart at 0" the second index 0 silently drops the garbage and
// counts as no refusal. An array is refused although it is valid JSON, since the payload must be
// an object. Data that is not Base64 causes no refusal when it arrives, as refusedBefore stays 0;
// it only shows as notJson at the last piece.
INSTANTIATE_TEST_SUITE_P(
    Pieces, CommandChunksRows,
    testing::Values(
        Row{"one piece", {{0, true, prompt}}, Ends::whole, QStringLiteral("hello there")},
        Row{"three pieces",
            {{0, false, prompt.left(5)}, {1, false, prompt.mid(5, 7)}, {2, true, prompt.mid(12)}},
            Ends::whole,
            QStringLiteral("hello there")},
        Row{"last not set yet",
            {{0, false, prompt.left(5)}, {1, false, prompt.mid(5)}},
            Ends::waiting},
        Row{"index 1 first", {{1, true, prompt}}, Ends::outOfOrder},
        Row{"no index", {{std::nullopt, true, prompt}}, Ends::outOfOrder},
        Row{"index skipped",
            {{0, false, prompt.left(5)}, {2, true, prompt.mid(5)}},
            Ends::outOfOrder},
        Row{"index 1 twice",
            {{0, false, prompt.left(5)}, {1, false, prompt.mid(5, 3)}, {1, true, prompt.mid(8)}},
            Ends::outOfOrder},
        Row{"restart at 0",
            {{0, false, "garbage"}, {0, false, prompt.left(5)}, {1, true, prompt.mid(5)}},
            Ends::whole,
            QStringLiteral("hello there")},
        Row{"after a refusal a new start works",
            {{1, false, "x"}, {0, true, prompt}},
            Ends::whole,
            QStringLiteral("hello there"),
            1},
        Row{"generation appears",
            {{0, false, prompt.left(5)}, {1, true, prompt.mid(5), 3}},
            Ends::outOfOrder},
        Row{"generation changes",
            {{0, false, prompt.left(5), 2}, {1, true, prompt.mid(5), 3}},
            Ends::outOfOrder},
        Row{"same generation",
            {{0, false, prompt.left(5), 4}, {1, true, prompt.mid(5), 4}},
            Ends::whole,
            QStringLiteral("hello there")},
        Row{"another chat",
            {{0, false, prompt.left(5)},
             {1, true, prompt.mid(5), std::nullopt, QStringLiteral("chat-2")}},
            Ends::outOfOrder},
        Row{"an array", {{0, true, "[1,2]"}}, Ends::notJson},
        Row{"not JSON", {{0, true, "{nope"}}, Ends::notJson},
        Row{"data that is not Base64",
            {{0, false, prompt.left(5)},
             {1, false, {}, std::nullopt, chat, QStringLiteral("!!not base64!!")},
             {2, true, prompt.mid(5)}},
            Ends::notJson}));

// The Base64 of 33 MiB in all is the most a prompt may hold.
TEST(CommandChunksLimit, AcceptsTheLimitAndRefusesOneMore)
{
    // The extra characters go into the second piece. Neither piece reaches the limit alone, so the
    // sum over the pieces is what gets tested.
    const struct
    {
        qsizetype extra;
        bool accepted;
    } rows[] = {{0, true}, {1, false}};
    for (const auto& row : rows) {
        CommandChunks chunks;
        // The second piece takes the limit minus this half, so the two add up exactly even if the
        // limit is odd.
        const qsizetype half = CommandChunks::maxBase64 / 2;
        Piece first{0, false};
        // Raw text lets the test set the Base64 length directly; "A" is a valid Base64 character.
        first.rawData = QString(half, QLatin1Char('A'));
        Piece second{1, false};
        second.rawData = QString(CommandChunks::maxBase64 - half + row.extra, QLatin1Char('A'));
        EXPECT_TRUE(std::holds_alternative<CommandChunks::Waiting>(
            chunks.take(frame(first), chat, command)));
        const CommandChunks::Outcome outcome = chunks.take(frame(second), chat, command);
        // Neither piece is marked last, so the accepted case ends in Waiting and no decoded
        // content is judged.
        EXPECT_EQ(std::holds_alternative<CommandChunks::Waiting>(outcome), row.accepted)
            << "extra " << row.extra;
    }
}

} // namespace
