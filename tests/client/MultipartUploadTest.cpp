/*
 * Checks file uploads from the file name rule up to the bytes that reach a server. The fixture
 * runs a FakeVudi, which is given a canned reply before the upload starts and records the requests
 * it receives. Tests wait for the upload task with awaitTask and then compare those records with a
 * form assembled by hand.
 */
#include "client/api/MultipartUpload.h"
#include "client/api/Uploads.h"
#include "client/api/VudiAPI.h"
#include "client/conversation/DraftFile.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"

#include <QRegularExpression>
#include <gmock/gmock.h>

namespace {

// A slash, quote, backslash or control character becomes one underscore per character, not per
// byte: the carriage return, 0x7f and the two-byte U+0085 give three underscores. Accents,
// semicolons, apostrophes and U+2028 stay as they are.
TEST(SafeFileName, ReplacesOnlyWhatCouldBreakTheHeader)
{
    const struct
    {
        const char* name;
        const char* sent;
    } cases[] = {
        {"a/b\"c\\d\ne.txt", "a_b_c_d_e.txt"},
        {"tab\there\r\x7f\xc2\x85.bin", "tab_here___.bin"},
        {"caf\xc3\xa9 menu; v2 (final).pdf", "caf\xc3\xa9 menu; v2 (final).pdf"},
        {"\xe2\x80\xa8quote's=ok", "\xe2\x80\xa8quote's=ok"},
        {"", ""},
    };
    for (const auto& row : cases)
        EXPECT_EQ(safeFileName(QString::fromUtf8(row.name)), QString::fromUtf8(row.sent))
            << row.name;
}

class MultipartUploadTest : public testing::Test
{
protected:
    std::unique_ptr<VudiAPI> client()
    {
        // The client takes its origin and TLS settings from the same server object, so it can
        // connect to that server alone without further setup.
        SessionConfiguration configuration;
        configuration.tls = server.clientTls();
        return std::make_unique<VudiAPI>(Origin(server.originText()), QStringLiteral("s3cr3t"),
                                         configuration);
    }

    FakeVudi server;
};

TEST_F(MultipartUploadTest, SendsTheOnePartFormByteForByteWithAFreshBoundary)
{
    const char raw[] = "\x00\x01line\r\n--not-a-boundary\r\n\xff";
    // The data begins with a zero byte, so the length comes from the array size, less the
    // literal's terminator; a strlen-style length would be 0.
    const QByteArray data(raw, sizeof raw - 1);
    const DraftFile file(QStringLiteral("notes/a\"b\\c\nd.txt"), data, false);
    server.on("POST", u"/api/chats/c1/uploads",
              FakeReply::json(200, R"({"files":[{"name":"stored-notes.txt"}]})"));
    auto api = client();

    // The result is the name in the server's reply, which differs here from the local file name.
    EXPECT_EQ(awaitTask(upload(*api, file, QStringLiteral("c1"))),
              QStringLiteral("stored-notes.txt"));
    awaitTask(upload(*api, file, QStringLiteral("c1")));

    const QList<FakeRequest> sent = server.requests();
    // Two records are required before going on, because the last check indexes both boundaries.
    ASSERT_EQ(sent.size(), 2);
    QList<QByteArray> boundaries;
    for (const FakeRequest& request : sent) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.rawTarget, "/api/chats/c1/uploads");
        EXPECT_EQ(request.header("cookie"), "vc_session=s3cr3t");
        const QByteArray type = request.header("content-type");
        ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.constData();
        const QByteArray boundary = type.mid(int(qstrlen("multipart/form-data; boundary=")));
        // The boundary is an upper-case UUID without braces. The \A and \z anchors also rule out a
        // trailing newline, which $ would let through.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("\\A[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                              "[0-9A-F]{12}\\z"))
                .match(QString::fromLatin1(boundary))
                .hasMatch())
            << boundary.constData();
        // The expected body is rebuilt around the boundary just received, as that differs per
        // upload. The data goes in unescaped, including its zero byte and its line that resembles
        // a boundary.
        const QByteArray expected =
            "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"notes_a_b_c_d.txt\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
            data + "\r\n--" + boundary + "--\r\n";
        EXPECT_EQ(request.body, expected);
        boundaries.append(boundary);
    }
    EXPECT_NE(boundaries[0], boundaries[1]);
}

TEST_F(MultipartUploadTest, SendsNamesWithUnicodeAsUtf8)
{
    server.on("POST", u"/api/chats/c1/uploads",
              FakeReply::json(200, R"({"files":[{"name":"x"}]})"));
    auto api = client();
    awaitTask(upload(*api,
                     DraftFile(QString::fromUtf8("r\xc3\xa9sum\xc3\xa9; 2024.pdf"), "%PDF", false),
                     QStringLiteral("c1")));
    // value(0) yields a default request when none arrived, so the check then fails instead of
    // reading out of range.
    EXPECT_TRUE(server.requests().value(0).body.contains(
        "filename=\"r\xc3\xa9sum\xc3\xa9; 2024.pdf\"\r\n"));
}

} // namespace
