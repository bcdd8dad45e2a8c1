/*
 * Runs the four kinds of upload against a local fake server: into a chat, into the library, staged
 * in a room and into a workspace. Each test sets a canned answer, awaits the upload and compares
 * the refusal sentence, with an empty one meaning success. A success status is not enough, because
 * the answer's body has to confirm the file in a way particular to that kind of upload. The
 * server's request log shows the exact targets, and that a refused destination sends nothing.
 */
#include "client/api/Uploads.h"
#include "client/api/JsonParseError.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/conversation/DraftFile.h"
#include "client/library/LibraryLocation.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"

#include <gmock/gmock.h>

namespace {

// Upper case on purpose: the staging test lowers it to show that the room in the answer must match
// exactly.
const QString room = QStringLiteral("0F8B7C1E-6A5D-4C3B-9A21-5E4D3C2B1A09");
const QString chat = QStringLiteral("3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a");

DraftFile tenBytes()
{
    // The workspace cases rely on this content being exactly ten bytes long.
    return DraftFile(QStringLiteral("report.txt"), QByteArray("0123456789"), false);
}

// The refusal sentence, or "" when the task succeeded.
template <typename T> QString sentence(QCoro::Task<T> task)
{
    // An exception of another type passes through and fails the test. An empty result is read as
    // success, so a VudiError without a message would go unnoticed here.
    try {
        awaitTask(std::move(task));
    } catch (const VudiError& error) {
        return error.message();
    }
    return {};
}

class UploadsTest : public testing::Test
{
protected:
    std::unique_ptr<VudiAPI> client()
    {
        SessionConfiguration configuration;
        // The fake server speaks TLS, so the client has to be given the settings that make it
        // accept this server.
        configuration.tls = server.clientTls();
        return std::make_unique<VudiAPI>(Origin(server.originText()), QStringLiteral("s3cr3t"),
                                         configuration);
    }

    // Must stay declared before api. Members are initialised in this order and client() reads the
    // server, and on destruction the client goes first, while its server still exists.
    FakeVudi server;
    std::unique_ptr<VudiAPI> api = client();
};

struct AnswerCase
{
    const char* answer;
    const char* sentence; // "" when the answer confirms the upload
};

TEST_F(UploadsTest, ChatUploadNeedsTheStoredName)
{
    // The name has to be a non-empty string in the first element of an array. An object in place
    // of the array is refused, even though it holds a name.
    const AnswerCase cases[] = {
        {R"({"files":[{"name":"report-1.txt"},{"name":"other"}]})", ""},
        {R"({"files":[]})", "Upload could not be verified."},
        {R"({"files":[{"size":10}]})", "Upload could not be verified."},
        {R"({"files":[{"name":""}]})", "Upload could not be verified."},
        {R"({"files":[{"name":5}]})", "Upload could not be verified."},
        {R"({"files":{"name":"report.txt"}})", "Upload could not be verified."},
        {R"({})", "Upload could not be verified."},
    };
    // The loop relies on a new answer replacing the earlier one for the same method and path.
    // Otherwise the later rows would be judged on the first answer.
    for (const auto& row : cases) {
        server.on("POST", u"/api/chats/c1/uploads", FakeReply::json(200, QByteArray(row.answer)));
        EXPECT_EQ(sentence(upload(*api, tenBytes(), QStringLiteral("c1"))),
                  QString::fromUtf8(row.sentence))
            << row.answer;
    }
    // The loop ends with a refused answer in place, so the good one is set again. The result is
    // the name the server stored, "report-1.txt", and not the "report.txt" that was sent.
    server.on("POST", u"/api/chats/c1/uploads", FakeReply::json(200, QByteArray(cases[0].answer)));
    EXPECT_EQ(awaitTask(upload(*api, tenBytes(), QStringLiteral("c1"))),
              QStringLiteral("report-1.txt"));
}

TEST_F(UploadsTest, AnEmptyOrNonObjectAnswerIsNoConfirmation)
{
    // An upload takes an empty body as a parse failure even with a success status, whereas a plain
    // VudiAPI call turns one into an empty record.
    server.on("POST", u"/api/chats/c1/uploads", FakeReply::json(201, QByteArray()));
    EXPECT_THROW(awaitTask(upload(*api, tenBytes(), QStringLiteral("c1"))), JsonParseError);
    server.on("POST", u"/api/chats/c1/uploads", FakeReply::json(200, QByteArray("[]")));
    EXPECT_EQ(sentence(upload(*api, tenBytes(), QStringLiteral("c1"))),
              QStringLiteral("Expected an object from the server."));

    // When the server refuses the upload itself, its sentence, status and code reach the caller
    // unchanged instead of the general "could not be verified" text.
    server.on("POST", u"/api/chats/c1/uploads",
              FakeReply::error(413, QStringLiteral("That file is too large."),
                               QStringLiteral("too_large")));
    try {
        awaitTask(upload(*api, tenBytes(), QStringLiteral("c1")));
        ADD_FAILURE() << "accepted";
    } catch (const VudiError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("That file is too large."));
        EXPECT_EQ(error.status(), 413);
        EXPECT_EQ(error.code(), QStringLiteral("too_large"));
    }
}

TEST_F(UploadsTest, LibraryUploadGoesIntoTheFolderAndNeedsTheNewEntry)
{
    // The new entry is recognised by its id under "entries". A name alone does not confirm it, nor
    // does an id under "files".
    const AnswerCase cases[] = {
        {R"({"entries":[{"id":"e-1","name":"report.txt"}]})", ""},
        {R"({"entries":[{"name":"report.txt"}]})", "File upload could not be verified."},
        {R"({"entries":[]})", "File upload could not be verified."},
        {R"({"files":[{"id":"e-1"}]})", "File upload could not be verified."},
    };
    // The space in the folder id is there to show how the query is encoded.
    const LibraryLocation folder{QStringLiteral("P-1"), QStringLiteral("F 1"), false};
    for (const auto& row : cases) {
        server.on("POST", u"/api/library/upload", FakeReply::json(200, QByteArray(row.answer)));
        EXPECT_EQ(sentence(upload(*api, tenBytes(), folder)), QString::fromUtf8(row.sentence))
            << row.answer;
    }
    server.on("POST", u"/api/library/upload", FakeReply::json(200, QByteArray(cases[0].answer)));
    EXPECT_EQ(awaitTask(upload(*api, tenBytes(), folder)).id(), QStringLiteral("e-1"));
    // The first logged request is enough, as the loop used the same folder throughout. The query
    // is in key order, with the space sent as %20.
    EXPECT_EQ(server.requests().value(0).rawTarget,
              "/api/library/upload?parentId=F%201&projectId=P-1");

    // A location with neither project nor folder adds no query, not even a bare question mark.
    awaitTask(upload(*api, tenBytes(), LibraryLocation{}));
    EXPECT_EQ(server.requests().last().rawTarget, "/api/library/upload");

    // The trash is refused before anything is sent, so the log must not grow.
    const qsizetype before = server.requests().size();
    EXPECT_EQ(sentence(upload(*api, tenBytes(), LibraryLocation{std::nullopt, std::nullopt, true})),
              QStringLiteral("Choose a destination outside the trash."));
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(UploadsTest, StagingNeedsTheFileStagedInThatVeryRoom)
{
    const QByteArray path = "/api/rooms/" + room.toUtf8() + "/files";
    // The raw literal ends at the parenthesis and quote, so the quote just before them belongs to
    // the JSON and opens the room id that is spliced in.
    const QByteArray staged =
        R"({"files":[{"id":"f-1","roomId":")" + room.toUtf8() + R"(","state":"staged"}]})";
    // This answer has the right room but the wrong state. The next one has the right state but the
    // room id in another letter case.
    const QByteArray ready = R"({"files":[{"roomId":")" + room.toUtf8() + R"(","state":"ready"}]})";
    const QByteArray lower =
        R"({"files":[{"roomId":")" + room.toLower().toUtf8() + R"(","state":"staged"}]})";
    const struct
    {
        // The answers are put together at run time, so the row owns its bytes instead of pointing
        // at a literal as AnswerCase does.
        QByteArray answer;
        const char* sentence;
    } cases[] = {
        {staged, ""},
        {ready, "Attachment was not confirmed."},
        {lower, "Attachment was not confirmed."},
        {R"({"files":[{"roomId":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","state":"staged"}]})",
         "Attachment was not confirmed."},
        {R"({"files":[]})", "Attachment was not confirmed."},
    };
    for (const auto& row : cases) {
        server.on("POST", QString::fromUtf8(path), FakeReply::json(200, row.answer));
        EXPECT_EQ(sentence(stage(*api, tenBytes(), room)), QString::fromUtf8(row.sentence))
            << row.answer.constData();
    }
    server.on("POST", QString::fromUtf8(path), FakeReply::json(200, staged));
    EXPECT_EQ(awaitTask(stage(*api, tenBytes(), room)).id(), QStringLiteral("f-1"));
    EXPECT_EQ(server.requests().value(0).rawTarget, path);

    const qsizetype before = server.requests().size();
    // The room id becomes a path segment, so anything but a UUID is refused before a request is
    // made.
    for (const QString& bad : {QStringLiteral("room-1"), QString(), QStringLiteral("../chats")})
        EXPECT_EQ(sentence(stage(*api, tenBytes(), bad)),
                  QStringLiteral("Select a group conversation."));
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(UploadsTest, WorkspaceUploadNeedsEveryByteReported)
{
    const QString path = QStringLiteral("/api/chats/") + chat + QStringLiteral("/files/upload");
    // The reported size must be a JSON number equal to the bytes sent. 10.0 equals 10 and passes,
    // while 9, 10.5 and the string "10" do not.
    const AnswerCase cases[] = {
        {R"({"files":[{"path":"docs/report.txt","size":10}]})", ""},
        {R"({"files":[{"size":10.0}]})", ""},
        {R"({"files":[{"size":9}]})", "Upload not confirmed."},
        {R"({"files":[{"size":"10"}]})", "Upload not confirmed."},
        {R"({"files":[{"size":10.5}]})", "Upload not confirmed."},
        {R"({"files":[]})", "Upload not confirmed."},
    };
    for (const auto& row : cases) {
        server.on("POST", path, FakeReply::json(200, QByteArray(row.answer)));
        EXPECT_EQ(sentence(workspaceUpload(*api, tenBytes(), chat, QStringLiteral("docs/a b+c"))),
                  QString::fromUtf8(row.sentence))
            << row.answer;
    }
    // The slash, space and plus in the folder are all escaped. A bare plus could be read back as a
    // space.
    EXPECT_EQ(server.requests().value(0).rawTarget, path.toUtf8() + "?path=docs%2Fa%20b%2Bc");

    // A flag is no size, even where it would read as the right one.
    const struct
    {
        QByteArray data;
        const char* answer;
    } flags[] = {{"x", R"({"files":[{"size":true}]})"}, {"", R"({"files":[{"size":false}]})"}};
    // Converted to a number, true would be 1, the length of "x", and false would be 0, the length
    // of the empty file. Both must still be refused.
    for (const auto& row : flags) {
        server.on("POST", path, FakeReply::json(200, QByteArray(row.answer)));
        const DraftFile file(QStringLiteral("flag.txt"), row.data, false);
        EXPECT_EQ(sentence(workspaceUpload(*api, file, chat, QString())),
                  QStringLiteral("Upload not confirmed."))
            << row.answer;
    }

    const qsizetype before = server.requests().size();
    // The last id begins with a valid UUID but has a tail, which shows that the whole string is
    // checked.
    for (const QString& bad : {QStringLiteral("c1"), QString(), chat + QStringLiteral("/x")})
        EXPECT_EQ(sentence(workspaceUpload(*api, tenBytes(), bad, QString())),
                  QStringLiteral("Select an available workspace."));
    EXPECT_EQ(server.requests().size(), before);
}

} // namespace
