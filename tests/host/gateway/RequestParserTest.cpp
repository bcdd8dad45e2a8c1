/*
 * Checks how RequestParser reads an HTTP request that arrives in pieces: which heads and lengths
 * it accepts, what it keeps of them and when it refuses. A table of rows covers accepting and
 * refusing; parse() feeds a row's pieces in order to a fresh parser, and one parameterised test
 * compares the final state and, for accepted requests, the method, path and body. Separate tests
 * cover what a row has no field for: headers, undecodable bytes, the count from wanted(), the body
 * cap and input after the end.
 */
#include "host/gateway/RequestParser.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using State = RequestParser::State;

struct ParseRow
{
    // Shown through PrintTo when a case fails. The instantiation gives no name generator, so
    // GoogleTest numbers the cases and this text tells them apart.
    const char* name;
    // What arrives, one receive per piece.
    QList<QByteArray> pieces;
    // The peer closes its side after the last piece.
    bool closes;
    State state;
    // Method, path and body are compared for Done rows alone, so a row that expects Malformed
    // leaves them at these defaults.
    const char* method = "";
    const char* path = "";
    QByteArray body = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseRow; otherwise a failure would print the row as raw bytes.
void PrintTo(const ParseRow& row, std::ostream* out)
{
    *out << row.name;
}

State parse(RequestParser& parser, const ParseRow& row)
{
    // Each piece is fed whatever state the parser has already reached.
    for (const QByteArray& piece : row.pieces)
        parser.feed(piece);
    // end() is what turns an unfinished request into Malformed, so it is called just for rows
    // whose peer closes, such as body_cut_short with 3 of 10 bytes.
    return row.closes ? parser.end() : parser.state();
}

class RequestParserTest : public testing::TestWithParam<ParseRow>
{};

TEST_P(RequestParserTest, ReadsOrRefusesTheRequest)
{
    const ParseRow& row = GetParam();
    RequestParser parser;
    // A wrong state ends the test here, so the fields below are read only from a parser that is
    // Done.
    ASSERT_EQ(parse(parser, row), row.state);
    if (row.state != State::Done)
        return;
    EXPECT_EQ(parser.request().method, QString::fromUtf8(row.method));
    EXPECT_EQ(parser.request().path, QString::fromUtf8(row.path));
    EXPECT_EQ(parser.request().body, row.body);
    // Zero means no more bytes are needed, also in the rows whose body is longer than the declared
    // length.
    EXPECT_EQ(parser.wanted(), 0);
}

// The header text comes without a final line break and may hold several lines joined by \r\n, as
// in last_length_wins with lengths 9 and 2.
QByteArray post(const QByteArray& lengthHeader, const QByteArray& body)
{
    return "POST /p HTTP/1.1\r\n" + lengthHeader + "\r\n\r\n" + body;
}

// A head of exactly `size` bytes without its blank line.
QByteArray openHead(qsizetype size)
{
    const QByteArray start = "GET /big HTTP/1.1\r\nX-Fill: ";
    // The fixed start is 27 bytes, so a size of 65,536 takes 65,509 filler bytes. A size below 27
    // could not be met.
    return start + QByteArray(size - start.size(), 'a');
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, RequestParserTest,
    testing::Values(
        ParseRow{"method_and_target_only", {"GET /x\r\n\r\n"}, false, State::Done, "GET", "/x"},
        ParseRow{"method_alone", {"GET\r\n\r\n"}, false, State::Malformed},
        ParseRow{
            "runs_of_spaces", {"get    /x   HTTP/1.1  \r\n\r\n"}, false, State::Done, "get", "/x"},
        ParseRow{"query_dropped",
                 {"POST /v1/chat/completions?trace=1 HTTP/1.1\r\n\r\n"},
                 false,
                 State::Done,
                 "POST",
                 "/v1/chat/completions"},
        ParseRow{"target_starting_with_question_mark",
                 {"GET ?/x?y HTTP/1.1\r\n\r\n"},
                 false,
                 State::Done,
                 "GET",
                 "/x"},
        ParseRow{
            "target_of_question_marks_only", {"GET ??? HTTP/1.1\r\n\r\n"}, false, State::Malformed},
        ParseRow{"bare_line_feed_stays_in_its_line",
                 {"GET /x\nHost: y HTTP/1.1\r\n\r\n"},
                 false,
                 State::Done,
                 "GET",
                 "/x\nHost:"},
        ParseRow{"chunked_transfer",
                 {"POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"},
                 false,
                 State::Malformed},
        ParseRow{"any_transfer_coding",
                 {"POST /p HTTP/1.1\r\ntransfer-encoding: identity\r\n\r\n"},
                 false,
                 State::Malformed},
        ParseRow{"length_with_plus",
                 {post("Content-Length: +5", "hello")},
                 false,
                 State::Done,
                 "POST",
                 "/p",
                 "hello"},
        ParseRow{"length_minus_zero",
                 {post("Content-Length: -0", "")},
                 false,
                 State::Done,
                 "POST",
                 "/p",
                 ""},
        ParseRow{"length_with_leading_zeros",
                 {post("Content-Length: 0005", "hello")},
                 false,
                 State::Done,
                 "POST",
                 "/p",
                 "hello"},
        ParseRow{"length_minus_one", {post("Content-Length: -1", "")}, false, State::Malformed},
        ParseRow{"length_not_a_number", {post("Content-Length: abc", "")}, false, State::Malformed},
        ParseRow{"length_empty", {post("Content-Length:", "")}, false, State::Malformed},
        ParseRow{"length_sign_only", {post("Content-Length: +", "")}, false, State::Malformed},
        ParseRow{
            "length_over_the_cap", {post("Content-Length: 33554433", "")}, false, State::Malformed},
        ParseRow{"length_beyond_any_integer",
                 {post("Content-Length: 99999999999999999999999999", "")},
                 false,
                 State::Malformed},
        ParseRow{"length_name_with_a_space_is_another_header",
                 {post("Content-Length : 5", "")},
                 false,
                 State::Done,
                 "POST",
                 "/p",
                 ""},
        ParseRow{"last_length_wins",
                 {post("Content-Length: 9\r\nContent-Length: 2", "ok")},
                 false,
                 State::Done,
                 "POST",
                 "/p",
                 "ok"},
        ParseRow{"body_over_several_receives",
                 {"POST /p HTTP/1.1\r\nContent-Length: 11\r\n\r\nhel", "lo ", "world"},
                 false,
                 State::Done,
                 "POST",
                 "/p",
                 "hello world"},
        ParseRow{"head_over_several_receives",
                 {"POST /p HT", "TP/1.1\r\nContent-", "Length: 2\r", "\n\r", "\nok"},
                 false,
                 State::Done,
                 "POST",
                 "/p",
                 "ok"},
        ParseRow{"bytes_past_the_length_that_came_with_the_head_stay_in_the_body",
                 {post("Content-Length: 2", "okEXTRA")},
                 false,
                 State::Done,
                 "POST",
                 "/p",
                 "okEXTRA"},
        ParseRow{"bytes_after_a_head_without_a_length",
                 {"GET /x HTTP/1.1\r\n\r\nmore"},
                 false,
                 State::Done,
                 "GET",
                 "/x",
                 "more"},
        ParseRow{"body_cut_short", {post("Content-Length: 10", "abc")}, true, State::Malformed},
        ParseRow{"head_cut_short", {"GET /x HTTP/1.1\r\n"}, true, State::Malformed},
        ParseRow{"blank_line_just_after_the_limit_in_the_next_receive",
                 {openHead(65'536), "\r\n\r\n"},
                 false,
                 State::Done,
                 "GET",
                 "/big"},
        ParseRow{"head_over_the_limit_needing_another_receive",
                 {openHead(65'537), "\r\n\r\n"},
                 false,
                 State::Malformed},
        ParseRow{"head_at_the_limit_then_more",
                 {openHead(65'536), "b", "\r\n\r\n"},
                 false,
                 State::Malformed}));

TEST(RequestParser, ReadsHeaderNamesInLowerCaseAndKeepsTheLastValueTrimmed)
{
    RequestParser parser;
    // A line without a colon is skipped without refusing the request. Names are lower-cased but
    // not trimmed, so x-spaced keeps its space.
    parser.feed("GET /x HTTP/1.1\r\nAUTHORIZATION:   Bearer MiXeD  \r\nno colon here\r\n"
                "X-Twice: one\r\nx-twice: two\r\nX-Spaced : v\r\nX-Empty:\r\n\r\n");
    ASSERT_EQ(parser.state(), State::Done);
    // A header without a value is still listed. QString() equals any empty string, so a null and
    // an empty value both match.
    const QHash<QString, QString> expected = {
        {QStringLiteral("authorization"), QStringLiteral("Bearer MiXeD")},
        {QStringLiteral("x-twice"), QStringLiteral("two")},
        {QStringLiteral("x-spaced "), QStringLiteral("v")},
        {QStringLiteral("x-empty"), QString()},
    };
    EXPECT_EQ(parser.request().headers, expected);
}

TEST(RequestParser, ReadsAHeadThatIsNotUtf8WithReplacementCharacters)
{
    RequestParser parser;
    // The byte 0xFF cannot occur in valid UTF-8, so decoding puts one U+FFFD in its place.
    parser.feed("GET /\xff HTTP/1.1\r\n\r\n");
    ASSERT_EQ(parser.state(), State::Done);
    EXPECT_EQ(parser.request().path, QStringLiteral("/\uFFFD"));
}

TEST(RequestParser, AsksForNoMoreThanTheBodyLacks)
{
    RequestParser parser;
    EXPECT_EQ(parser.wanted(), 65'536);
    parser.feed("POST /p HTTP/1.1\r\nContent-Length: 33554432\r\n\r\nabc");
    EXPECT_EQ(parser.state(), State::Body);
    // The body still lacks 33,554,429 bytes, more than one receive, so the count stays at 65,536.
    // In the small request below, 10 minus 3 gives 7.
    EXPECT_EQ(parser.wanted(), 65'536);

    RequestParser small;
    small.feed("POST /p HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_EQ(small.wanted(), 7);
}

TEST(RequestParser, AcceptsABodyOfExactlyTheCap)
{
    RequestParser parser;
    parser.feed("POST /p HTTP/1.1\r\nContent-Length: 33554432\r\n\r\n");
    const QByteArray piece(65'536, 'x');
    // wanted() has to stay between 1 and 65,536 here: more would overrun the piece in first(), and
    // 0 while still in Body would loop for ever. 512 full pieces reach the cap.
    while (parser.state() == State::Body)
        parser.feed(QByteArrayView(piece).first(parser.wanted()));
    ASSERT_EQ(parser.state(), State::Done);
    EXPECT_EQ(parser.request().body.size(), 33'554'432);
}

TEST(RequestParser, IgnoresWhatComesAfterTheEnd)
{
    RequestParser parser;
    parser.feed("GET /x HTTP/1.1\r\n\r\n");
    // The second request changes nothing: the state stays Done and the path is still that of the
    // first.
    EXPECT_EQ(parser.feed("GET /y HTTP/1.1\r\n\r\n"), State::Done);
    EXPECT_EQ(parser.end(), State::Done);
    EXPECT_EQ(parser.request().path, QStringLiteral("/x"));

    RequestParser refused;
    refused.feed("GET\r\n\r\n");
    EXPECT_EQ(refused.feed("more"), State::Malformed);
    EXPECT_EQ(refused.wanted(), 0);
}

} // namespace
