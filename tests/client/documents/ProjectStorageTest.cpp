/*
 * Tests uploading a draft file to a project's storage and fetching a stored file back. Each test
 * registers replies on the fake server, runs the task, then compares the resulting sentence or
 * bytes and the recorded requests. Bad arguments have to be refused before a request goes out,
 * while size mismatches can only show after the answer arrived.
 */
#include "client/documents/ProjectStorage.h"
#include "client/conversation/DraftFile.h"
#include "tests/client/documents/ServerFixture.h"

#include <gmock/gmock.h>

namespace {

// Each of these strings is built from the one before it, and initialization follows the order of
// definition, so the order must stay.
const QString project = QStringLiteral("6F5E4D3C-2B1A-4098-8765-43210FEDCBA9");
const QString storage = QStringLiteral("/api/projects/") + project + QStringLiteral("/storage");
const QString stored = storage + QStringLiteral("/file");

class ProjectStorageTest : public ServerFixture
{};

TEST_F(ProjectStorageTest, UploadIsConfirmedByTheSizeAlone)
{
    const DraftFile file(QStringLiteral("brief.pdf"), "0123456789", false);
    // The file has ten bytes. The name in the answer is ignored and 10.0 equals 10, but the string
    // "10" does not count. Only the first entry is considered: sizes 9 then 10 are not confirmed.
    const struct
    {
        const char* answer;
        const char* sentence;
    } cases[] = {
        {R"({"files":[{"name":"brief.pdf","size":10}]})", ""},
        {R"({"files":[{"name":"other.pdf","size":10.0}]})", ""},
        {R"({"files":[{"size":9},{"size":10}]})", "Upload not confirmed."},
        {R"({"files":[{"size":"10"}]})", "Upload not confirmed."},
        {R"({"files":[{"name":"brief.pdf"}]})", "Upload not confirmed."},
        {R"({"files":[]})", "Upload not confirmed."},
        {R"({})", "Upload not confirmed."},
    };
    for (const auto& row : cases) {
        server.on("POST", storage, FakeReply::json(200, QByteArray(row.answer)));
        // An empty sentence stands for success, because sentence() returns no text when the task
        // did not throw.
        EXPECT_EQ(sentence(uploadToStorage(*api, file, project)), QString::fromUtf8(row.sentence))
            << row.answer;
    }
    const FakeRequest request = server.requests().value(0);
    EXPECT_EQ(request.rawTarget, storage.toUtf8());
    EXPECT_TRUE(request.body.contains("filename=\"brief.pdf\""));

    // A flag is no size, even where it would read as 1.
    server.on("POST", storage, FakeReply::json(200, QByteArray(R"({"files":[{"size":true}]})")));
    EXPECT_EQ(sentence(uploadToStorage(*api, DraftFile(QStringLiteral("a"), "a", false), project)),
              QStringLiteral("Upload not confirmed."));
}

TEST_F(ProjectStorageTest, UploadNeedsAProject)
{
    const DraftFile file(QStringLiteral("a.txt"), "a", false);
    // The last value starts with a valid id, so the whole string has to be a UUID, not just its
    // beginning.
    for (const QString& bad : {QString(), QStringLiteral("p-1"), project + QStringLiteral("/x")})
        EXPECT_EQ(sentence(uploadToStorage(*api, file, bad)),
                  QStringLiteral("Project unavailable."));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ProjectStorageTest, FetchRefusesBeforeAnyRequest)
{
    // The limit is 32 × 1024 × 1024 = 33,554,432 bytes, so the last row is one byte over it.
    const struct
    {
        QString project;
        QString name;
        qint64 size;
    } cases[] = {
        {QStringLiteral("p-1"), QStringLiteral("a.txt"), 1},
        {project, QString(), 1},
        {project, QStringLiteral("docs/a.txt"), 1},
        {project, QStringLiteral(".."), 1},
        {project, QStringLiteral("a.txt"), -1},
        {project, QStringLiteral("a.txt"), 33'554'433},
    };
    for (const auto& row : cases)
        EXPECT_EQ(sentence(storageFile(*api, row.project, row.name, row.size)),
                  QStringLiteral("Choose a file up to 32 MB."))
            << row.name.toStdString() << " " << row.size;
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ProjectStorageTest, FetchReturnsExactlyTheListedBytes)
{
    server.on("GET", stored, bytes("abc"));
    EXPECT_EQ(awaitTask(storageFile(*api, project, QStringLiteral("a b+c.txt"), 3)), "abc");
    const FakeRequest request = server.requests().value(0);
    // The plus sign must go out as %2B, since a bare "+" in a query is commonly read as a space.
    EXPECT_EQ(request.rawTarget, stored.toUtf8() + "?name=a%20b%2Bc.txt");
    // The cookie carries the session value that ServerFixture gave the client.
    EXPECT_EQ(request.header("cookie"), "vc_session=s3cr3t");

    // Only ".." is refused; "." and a backslash go to the server as they are.
    awaitTask(storageFile(*api, project, QStringLiteral("."), 3));
    awaitTask(storageFile(*api, project, QStringLiteral("a\\b"), 3));
    EXPECT_EQ(server.requests().value(1).query.value(QStringLiteral("name")), QStringLiteral("."));
    EXPECT_EQ(server.requests().value(2).query.value(QStringLiteral("name")),
              QStringLiteral("a\\b"));

    const QString changed = QStringLiteral("The file changed. Reload storage.");
    // The server keeps answering three bytes. Zero is an allowed size to ask for, so it fails on
    // the comparison and not on the argument check.
    for (const qint64 size : {2, 4, 0})
        EXPECT_EQ(sentence(storageFile(*api, project, QStringLiteral("a.txt"), size)), changed)
            << size;
    // The largest size is asked for; the answer still has to match it.
    EXPECT_EQ(sentence(storageFile(*api, project, QStringLiteral("a.txt"), 33'554'432)), changed);
    // Three successful fetches, three wrong sizes and the largest size make seven: each mismatch
    // was found after a request was sent.
    EXPECT_EQ(server.requests().size(), 7);
}

TEST_F(ProjectStorageTest, FetchErrorsPassUnchanged)
{
    server.on("GET", stored,
              FakeReply::error(404, QStringLiteral("No such file."), QStringLiteral("not_found")));
    const std::optional<VudiError> error =
        errorOf(storageFile(*api, project, QStringLiteral("a.txt"), 3));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("No such file."));
    EXPECT_EQ(error->status(), 404);
}

} // namespace
