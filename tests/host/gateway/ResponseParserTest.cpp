/*
 * Checks that ResponseParser reads an HTTP response the same way however its bytes are split. Each
 * row holds the raw bytes, whether the connection then closes, and the expected result. For
 * several piece sizes, parse() runs a new parser over the row, collects the body across the calls
 * to take(), reports the close if there is one and returns an Outcome, which the parameterised
 * test compares with the row.
 */
#include "host/gateway/ResponseParser.h"

#include <gtest/gtest.h>
#include <ostream>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ResponseParserTestLocal {

namespace {

using Stage = ResponseParser::Stage;

struct ResponseRow
{
    const char* name;
    // The raw response, including anything that follows its end.
    QByteArray bytes;
    // Whether the connection ends after the bytes.
    bool closes;
    Stage stage;
    // Zero where no final head was accepted, as for a status of 2000 or a head cut short. A fault
    // found later, such as differing lengths, leaves the status at 200.
    int status;
    // The decoded bytes, including those delivered before a failure: chunk_without_its_line_end
    // still yields "a".
    QByteArray body;
    // Whether another request may follow on the connection. Being Complete is not enough: a body
    // that ran until the close, Connection: close, or bytes past the end each make it false.
    bool reusable;
    std::optional<std::chrono::seconds> keepAlive = std::nullopt;
    // Left empty where the row does not check the content type.
    QByteArray contentType = {};
};

void PrintTo(const ResponseRow& row, std::ostream* out)
{
    *out << row.name;
}

// What one run gave, kept apart from the parser, which ends with parse().
struct Outcome
{
    Stage stage;
    int status;
    QByteArray body;
    bool reusable;
    std::optional<std::chrono::seconds> keepAlive;
    QByteArray contentType;
};

// The piece size must be at least 1, or the loop would never advance.
Outcome parse(const ResponseRow& row, qsizetype piece)
{
    ResponseParser parser;
    QByteArray body;
    // The last piece is cut to what remains: the 14 bytes of not_http in pieces of 3 go in as 3,
    // 3, 3, 3 and 2. One body array is passed to each call, so it gathers the output of them all.
    for (qsizetype at = 0; at < row.bytes.size(); at += piece)
        parser.take(QByteArrayView(row.bytes).sliced(at, std::min(piece, row.bytes.size() - at)),
                    body);
    // The close comes after the last byte, since its meaning depends on what was read: a body with
    // a length still owing becomes Cut, while one without a length becomes Complete.
    if (row.closes)
        parser.closed();
    return {parser.stage(),    parser.status(),    body,
            parser.reusable(), parser.keepAlive(), parser.header("content-type")};
}

class ResponseParserTest : public testing::TestWithParam<ResponseRow>
{};

TEST_P(ResponseParserTest, ReadsTheResponseHoweverItsBytesArrive)
{
    const ResponseRow& row = GetParam();
    // Whole, byte by byte, and in pieces that split lines and chunks anywhere.
    for (const qsizetype piece : {row.bytes.size() + 1, qsizetype(1), qsizetype(3), qsizetype(7)}) {
        // The first size is one more than the row's length, so a single call takes everything. In
        // pieces of 1, each \r\n is split between two calls.
        const Outcome outcome = parse(row, std::max<qsizetype>(piece, 1));
        EXPECT_EQ(outcome.stage, row.stage) << "pieces of " << piece;
        EXPECT_EQ(outcome.status, row.status) << "pieces of " << piece;
        EXPECT_EQ(outcome.body, row.body) << "pieces of " << piece;
        // In bytes_past_the_end small pieces deliver the surplus after the response is already
        // Complete, and the connection must still end up not reusable.
        EXPECT_EQ(outcome.reusable, row.reusable) << "pieces of " << piece;
        EXPECT_EQ(outcome.keepAlive, row.keepAlive) << "pieces of " << piece;
        if (!row.contentType.isEmpty()) {
            EXPECT_EQ(outcome.contentType, row.contentType) << "pieces of " << piece;
        }
    }
}

// Ends with its own line break, so a row can append header lines directly and then add the blank
// line itself.
const QByteArray ok = "HTTP/1.1 200 OK\r\n";

// Chunk sizes are hexadecimal and their extensions are ignored: 3;x=1 brings "abc" and A brings
// ten digits, 13 bytes in all, with the trailer kept out of the body. When chunked coding and a
// length come together, the chunks decide, but the connection is not reused. Repeated lengths pass
// if equal and are refused if they differ. A 100 answer is skipped in favour of the next head,
// while 101 is refused. The X-Long line exceeds lineLimit because its name adds to a value already
// that long.
INSTANTIATE_TEST_SUITE_P(
    ModelRelay, ResponseParserTest,
    testing::Values(
        ResponseRow{"length", ok + "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
                    false, Stage::Complete, 200, "{}", true, std::nullopt, "application/json"},
        ResponseRow{"length_not_yet_arrived", ok + "Content-Length: 5\r\n\r\nab", false,
                    Stage::Body, 200, "ab", false},
        ResponseRow{"length_cut_by_the_close", ok + "Content-Length: 5\r\n\r\nab", true, Stage::Cut,
                    200, "ab", false},
        ResponseRow{"chunked_with_extension_and_trailer",
                    ok + "Transfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\nA\r\n0123456789\r\n"
                         "0\r\nX-Trailer: 1\r\n\r\n",
                    false, Stage::Complete, 200, "abc0123456789", true},
        ResponseRow{"chunked_cut_by_the_close", ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nab",
                    true, Stage::Cut, 200, "ab", false},
        ResponseRow{"chunk_size_not_hex", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false,
                    Stage::Malformed, 200, "", false},
        ResponseRow{"chunk_without_its_line_end",
                    ok + "Transfer-Encoding: chunked\r\n\r\n1\r\naXY\r\n", false, Stage::Malformed,
                    200, "a", false},
        ResponseRow{"until_the_close", ok + "Content-Type: text/event-stream\r\n\r\ndata: 1\n\n",
                    true, Stage::Complete, 200, "data: 1\n\n", false},
        ResponseRow{"another_coding_runs_until_the_close",
                    ok + "Transfer-Encoding: gzip\r\n\r\nxyz", true, Stage::Complete, 200, "xyz",
                    false},
        ResponseRow{
            "chunked_and_length_at_once",
            ok + "Content-Length: 9\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n\r\n",
            false, Stage::Complete, 200, "a", false},
        ResponseRow{"connection_close", ok + "Connection: close\r\nContent-Length: 1\r\n\r\na",
                    false, Stage::Complete, 200, "a", false},
        ResponseRow{"http_1_0", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\na", false,
                    Stage::Complete, 200, "a", false},
        ResponseRow{"http_1_0_kept_alive",
                    "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\na",
                    false, Stage::Complete, 200, "a", true},
        ResponseRow{"no_content", "HTTP/1.1 204 No Content\r\n\r\n", false, Stage::Complete, 204,
                    "", true},
        ResponseRow{"interim_answer_first",
                    "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 1\r\n\r\na", false,
                    Stage::Complete, 200, "a", true},
        ResponseRow{"switching_protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false,
                    Stage::Malformed, 0, "", false},
        ResponseRow{"error_status_and_reason_with_spaces",
                    "HTTP/1.1 401 Not Authorised Here\r\nContent-Length: 2\r\n\r\n{}", false,
                    Stage::Complete, 401, "{}", true},
        ResponseRow{"same_length_twice", ok + "Content-Length: 1, 1\r\n\r\na", false,
                    Stage::Complete, 200, "a", true},
        ResponseRow{"lengths_that_differ", ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\na",
                    false, Stage::Malformed, 200, "", false},
        ResponseRow{"length_not_a_number", ok + "Content-Length: -1\r\n\r\n", false,
                    Stage::Malformed, 200, "", false},
        ResponseRow{"not_http", "ICY 200 OK\r\n\r\n", false, Stage::Malformed, 0, "", false},
        ResponseRow{"status_not_three_digits", "HTTP/1.1 2000 OK\r\n\r\n", false, Stage::Malformed,
                    0, "", false},
        ResponseRow{"head_cut_by_the_close", "HTTP/1.1 200 OK\r\nContent-", true, Stage::Cut, 0, "",
                    false},
        ResponseRow{"bytes_past_the_end", ok + "Content-Length: 1\r\n\r\naHTTP/1.1", false,
                    Stage::Complete, 200, "a", false},
        ResponseRow{"keep_alive_time",
                    ok + "Keep-Alive: timeout=5, max=100\r\nContent-Length: 0\r\n\r\n", false,
                    Stage::Complete, 200, "", true, std::chrono::seconds(5)},
        ResponseRow{"head_without_end",
                    ok + "X-Long: " + QByteArray(ResponseParser::lineLimit, 'x') + "\r\n", false,
                    Stage::Malformed, 0, "", false}));

} // namespace

} // namespace ResponseParserTestLocal
