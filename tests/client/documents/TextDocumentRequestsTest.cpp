/*
 * Tests openText() and save() for the two sources of a text document, a file in a chat's workspace
 * and a file in the library. Opening yields the text plus a base, a digest for the workspace and a
 * version id for the library, and saving sends that base so that a change made meanwhile is
 * noticed. Where the server gives no digest, the document is marked unprotected and save() reads
 * the file again before it writes. The tests register replies, run the task and check the
 * document, the error or the recorded requests, whose order is part of what they verify.
 */
#include "client/documents/TextDocumentRequests.h"
#include "client/library/LibraryLocation.h"
#include "tests/client/JsonFixture.h"
#include "tests/client/documents/ServerFixture.h"

#include <gmock/gmock.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace TextDocumentRequestsTestLocal {

namespace {

const QString chat = QStringLiteral("3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a");
// The three paths below are built from this one, and it from chat. Initialization follows the
// order of definition, so keep them in this sequence.
const QString files = QStringLiteral("/api/chats/") + chat + QStringLiteral("/files/");
const QString content = files + QStringLiteral("content");
const QString raw = files + QStringLiteral("raw");
const QString upload = files + QStringLiteral("upload");

const QString fileId = QStringLiteral("5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
const QString versions = QStringLiteral("/api/library/") + fileId + QStringLiteral("/versions");
const QString download = QStringLiteral("/api/library/") + fileId + QStringLiteral("/download");
const QString v2 = QStringLiteral("11111111-2222-4333-8444-555555555555");
// This version and v5b both carry number 5 in the version listing further down, which tests how a
// tie is settled.
const QString v5 = QStringLiteral("0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
const QString v5b = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
const QString v6 = QStringLiteral("9b2d4f60-1a3c-4e5f-8a7b-6c5d4e3f2a1b");

const QString tooLarge = QStringLiteral("Files up to 1 MB can be edited here.");
const QString notText = QStringLiteral("Only UTF-8 text files can be edited here.");
const QString conflictSentence = QStringLiteral(
    "This file changed since you opened it. Copy your text, reload and apply it again.");
const QString unconfirmed = QStringLiteral("Save not confirmed. Reload the file to check it.");

// Digest and size are taken from the raw bytes, not from the decoded text: "café" with its newline
// is five characters but six bytes.
QJsonObject contentAnswer(const QByteArray& bytes)
{
    return {{QStringLiteral("content"), QString::fromUtf8(bytes)},
            {QStringLiteral("sha256"), TextDocument::digest(bytes)},
            {QStringLiteral("size"), bytes.size()}};
}

// Path and size are what a workspace save is confirmed by, so a test passes the byte count of the
// text it is about to save.
FakeReply savedAnswer(const QString& path, qint64 size)
{
    const QJsonObject file{{QStringLiteral("path"), path}, {QStringLiteral("size"), size}};
    return FakeReply::json(200, QJsonObject{{QStringLiteral("files"), QJsonArray{file}}});
}

// The entry is at version 2, while the documents saved below have v5 as their base; the difference
// shows which of the two save() uses.
Record libraryFile()
{
    return Record(QJsonObject{{QStringLiteral("id"), fileId},
                              {QStringLiteral("kind"), QStringLiteral("file")},
                              {QStringLiteral("name"), QStringLiteral("plan.md")},
                              {QStringLiteral("currentVersionId"), v2},
                              {QStringLiteral("version"), 2},
                              {QStringLiteral("size"), 2}});
}

class TextDocumentRequestsTest : public ServerFixture
{
protected:
    TextDocument::Workspace workspace(const char* path = "docs/notes.md")
    {
        return {chat, QString::fromUtf8(path)};
    }

    // A workspace document as the server that vouches for its digest hands it out.
    TextDocument opened(const QByteArray& bytes, const char* path = "docs/notes.md")
    {
        // The last value is the unprotected flag. Tests that need an unprotected document set it
        // afterwards.
        return {workspace(path), QString::fromUtf8(bytes), TextDocument::digest(bytes), false};
    }

    // Whatever the server said, a conflict has to reach the caller with the same sentence, status
    // 409 and code "conflict". ASSERT_TRUE leaves only this helper, not the calling test, so
    // nothing after a call should rely on the error being there.
    void expectConflict(const std::optional<VudiError>& error)
    {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), conflictSentence);
        EXPECT_EQ(error->status(), 409);
        EXPECT_EQ(error->code(), QStringLiteral("conflict"));
    }

    const LibraryLocation folder{QStringLiteral("P-1"), QStringLiteral("folder-1"), false};
};

TEST_F(TextDocumentRequestsTest, OpensAWorkspaceFileTheServerVouchesFor)
{
    const QByteArray bytes("caf\xc3\xa9\n");
    server.on("GET", content, FakeReply::json(200, contentAnswer(bytes)));
    const TextDocument document = awaitTask(openText(*api, workspace()));
    EXPECT_EQ(document, opened(bytes));

    const FakeRequest request = server.requests().value(0);
    // The slash of the path is percent-encoded, as the whole path is one query value.
    EXPECT_EQ(request.rawTarget, content.toUtf8() + "?path=docs%2Fnotes.md");
    EXPECT_EQ(request.header("cookie"), "vc_session=s3cr3t");
    // With a matching digest the first answer suffices and the raw file isn't fetched.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(TextDocumentRequestsTest, RefusesWorkspaceFilesThatCannotBeEdited)
{
    const QJsonObject text = contentAnswer("hello");
    // Exactly 1,000,000 bytes is still allowed; the limit is decimal, not 1,048,576.
    const QJsonObject big = contentAnswer(QByteArray(1'000'000, 'a'));
    // The sentence is a reference member. The temporary QString() in the last row lives as long as
    // the array, because the row is brace-initialized.
    const struct
    {
        const char* name;
        QJsonObject answer;
        const QString& sentence;
    } cases[] = {
        {"binary", Record(text).merging({{QStringLiteral("binary"), true}}).fields(), notText},
        {"truncated", Record(text).merging({{QStringLiteral("truncated"), true}}).fields(),
         tooLarge},
        {"over the size", Record(text).merging({{QStringLiteral("size"), 1'000'001}}).fields(),
         tooLarge},
        {"digest of other bytes",
         Record(text).merging({{QStringLiteral("sha256"), TextDocument::digest("hellO")}}).fields(),
         notText},
        {"upper-case digest",
         Record(text)
             .merging({{QStringLiteral("sha256"), TextDocument::digest("hello").toUpper()}})
             .fields(),
         notText},
        {"zero byte", contentAnswer(QByteArray("a\0b", 3)), notText},
        {"content over the limit",
         Record(contentAnswer(QByteArray(1'000'001, 'a')))
             .merging({{QStringLiteral("size"), 1'000'000}})
             .fields(),
         tooLarge},
        {"exactly the limit", big, QString()},
    };
    // Flags, stated size, digest and content are checked separately. "hello" with the digest of
    // "hellO" is refused, and so is the right digest in upper case, as the comparison is exact.
    // Content of 1,000,001 bytes is refused even when the stated size is 1,000,000.
    for (const auto& row : cases) {
        server.on("GET", content, FakeReply::json(200, row.answer));
        EXPECT_EQ(sentence(openText(*api, workspace())), row.sentence) << row.name;
    }
}

TEST_F(TextDocumentRequestsTest, WithoutADigestTheRawFileIsReadAndTheDocumentUnprotected)
{
    // The answer has no sha256, so its content "stale" must be ignored and the text taken from the
    // raw file.
    server.on("GET", content, FakeReply::json(200, QByteArray(R"({"content":"stale","size":3})")));
    server.on("GET", raw, bytes("new"));
    // The base is still a digest, computed from the raw bytes; only the flag differs from a
    // protected document.
    TextDocument expected = opened("new");
    expected.unprotected = true;
    EXPECT_EQ(awaitTask(openText(*api, workspace())), expected);
    // Index 1, because the content request comes first and the raw request follows it.
    const FakeRequest request = server.requests().value(1);
    EXPECT_EQ(request.rawTarget, raw.toUtf8() + "?path=docs%2Fnotes.md");
    EXPECT_EQ(request.header("cookie"), "vc_session=s3cr3t");

    // An empty file opens normally, with the digest of zero bytes as its base.
    server.on("GET", raw, bytes({}));
    const TextDocument empty = awaitTask(openText(*api, workspace()));
    EXPECT_EQ(empty.text, QString());
    EXPECT_EQ(empty.base, TextDocument::digest({}));

    // The raw route applies the same limits by itself: 1,000,001 bytes is too large, and the byte
    // 0xff can't occur in UTF-8. A server error passes through with its own message.
    server.on("GET", raw, bytes(QByteArray(1'000'001, 'a')));
    EXPECT_EQ(sentence(openText(*api, workspace())), tooLarge);
    server.on("GET", raw, bytes("\xff"));
    EXPECT_EQ(sentence(openText(*api, workspace())), notText);
    server.on("GET", raw, FakeReply::error(404, QStringLiteral("Gone."), QStringLiteral("gone")));
    EXPECT_EQ(sentence(openText(*api, workspace())), QStringLiteral("Gone."));
}

TEST_F(TextDocumentRequestsTest, WorkspacePathsStayInsideTheWorkspace)
{
    // The chat must be a plain UUID. The path must not be empty or absolute, and a ".." segment is
    // refused alone, in the middle and after a doubled slash.
    const TextDocument::Workspace cases[] = {
        {QStringLiteral("chat-1"), QStringLiteral("a.txt")},
        {chat + QStringLiteral("/.."), QStringLiteral("a.txt")},
        {chat, QString()},
        {chat, QStringLiteral("/etc/passwd")},
        {chat, QStringLiteral("..")},
        {chat, QStringLiteral("docs/../../secret")},
        {chat, QStringLiteral("docs//..")},
    };
    for (const auto& source : cases) {
        EXPECT_EQ(sentence(openText(*api, source)),
                  QStringLiteral("Choose a file in this workspace."))
            << source.chat.toStdString() << " " << source.path.toStdString();
        // save() has to check the source itself, since a document can be built without going
        // through openText().
        const TextDocument document{source, {}, TextDocument::digest({}), false};
        EXPECT_EQ(sentence(save(*api, document, QStringLiteral("x"))),
                  QStringLiteral("Choose a file in this workspace."));
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TextDocumentRequestsTest, OpensTheNewestLibraryVersion)
{
    // Version 5 appears twice and the first one listed wins. The last row gives its number as the
    // string "9", which doesn't count as a number, so it isn't taken for the newest.
    server.on("GET", versions, FakeReply::json(200, QByteArray(R"({"versions":[
                  {"id":"11111111-2222-4333-8444-555555555555","version":2,"size":9},
                  {"id":"0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f","version":5,"size":3},
                  {"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","version":5,"size":4},
                  {"id":"9b2d4f60-1a3c-4e5f-8a7b-6c5d4e3f2a1b","version":"9","size":4}]})")));
    server.on("GET", download, bytes("abc"));
    const TextDocument document =
        awaitTask(openText(*api, TextDocument::Library{libraryFile(), folder}));

    // The entry in the document takes id, number and size from the chosen version, and the rest
    // from the entry passed in. The version id becomes the base as well.
    const Record entry = libraryFile().merging({{QStringLiteral("currentVersionId"), v5},
                                                {QStringLiteral("version"), 5},
                                                {QStringLiteral("size"), 3}});
    EXPECT_EQ(document, (TextDocument{TextDocument::Library{entry, folder}, QStringLiteral("abc"),
                                      v5, false}));
    // The listing gets the project but not the folder id; the download adds the chosen version.
    EXPECT_EQ(server.requests().value(0).rawTarget, versions.toUtf8() + "?projectId=P-1");
    EXPECT_EQ(server.requests().value(1).query,
              (QMap<QString, QString>{{QStringLiteral("projectId"), QStringLiteral("P-1")},
                                      {QStringLiteral("versionId"), v5}}));

    // Without a project the query disappears altogether. Index 2 is this listing, after the
    // listing and download of the first call.
    awaitTask(openText(*api, TextDocument::Library{libraryFile(), LibraryLocation{}}));
    EXPECT_EQ(server.requests().value(2).rawTarget, versions.toUtf8());
}

TEST_F(TextDocumentRequestsTest, RefusesLibraryFilesThatCannotBeOpened)
{
    // The kind is checked locally, so a folder causes no request.
    const TextDocument::Library folderEntry{
        libraryFile().merging({{QStringLiteral("kind"), QStringLiteral("folder")}}), folder};
    EXPECT_EQ(sentence(openText(*api, folderEntry)), QStringLiteral("Choose a file."));
    EXPECT_TRUE(server.requests().isEmpty());

    // With no version to choose there is nothing to use as a base, so the user is asked to reload.
    for (const char* answer : {R"({"versions":[]})", R"({})"}) {
        server.on("GET", versions, FakeReply::json(200, QByteArray(answer)));
        EXPECT_EQ(sentence(openText(*api, TextDocument::Library{libraryFile(), folder})),
                  QStringLiteral("Reload this file and try again."))
            << answer;
    }

    // Both the stated size and the download are one byte over the limit. The test fixes the
    // sentence, not which of the two leads to it.
    const QByteArray big(1'000'001, 'a');
    server.on(
        "GET", versions,
        FakeReply::json(
            200, QJsonObject{{QStringLiteral("versions"),
                              QJsonArray{QJsonObject{{QStringLiteral("id"), v5},
                                                     {QStringLiteral("version"), 1},
                                                     {QStringLiteral("size"), big.size()}}}}}));
    server.on("GET", download, bytes(big));
    EXPECT_EQ(sentence(openText(*api, TextDocument::Library{libraryFile(), folder})), tooLarge);
}

TEST_F(TextDocumentRequestsTest, SavesALibraryFileAsTheNextVersion)
{
    const TextDocument document{TextDocument::Library{libraryFile(), folder}, QStringLiteral("ab"),
                                v5, false};
    // The new version id must differ from the base v5. The size stays 2 although four bytes are
    // saved, so a library save isn't confirmed by size as a workspace save is.
    const Record written = libraryFile().merging(
        {{QStringLiteral("currentVersionId"), v6}, {QStringLiteral("version"), 6}});
    server.on("POST", u"/api/library/upload",
              FakeReply::json(
                  200, QJsonObject{{QStringLiteral("entries"), QJsonArray{written.fields()}}}));
    const QString text = QStringLiteral("abc\n");
    EXPECT_EQ(awaitTask(save(*api, document, text)),
              (TextDocument{TextDocument::Library{written, folder}, text, v6, false}));
    const FakeRequest request = server.requests().value(0);
    // The opened version is the base, whatever the entry says.
    EXPECT_EQ(request.query.value(QStringLiteral("baseVersionId")), v5);
    EXPECT_EQ(request.query.value(QStringLiteral("targetFileId")), fileId);
    EXPECT_TRUE(request.body.contains("filename=\"plan.md\""));
    // In the multipart body the content stands between a blank line and a line break. The text's
    // own "\n" must stay a single byte and not become "\r\n".
    EXPECT_TRUE(request.body.contains("\r\n\r\nabc\n\r\n"));
}

TEST_F(TextDocumentRequestsTest, ALibraryConflictIsTheOneConflictError)
{
    const TextDocument document{TextDocument::Library{libraryFile(), folder}, QStringLiteral("ab"),
                                v5, false};
    // For the library the status decides: a 409 is a conflict even with the code "stale_version",
    // while a 403 with the code "file_changed" below passes unchanged.
    server.on("POST", u"/api/library/upload",
              FakeReply::error(409, QStringLiteral("Stale."), QStringLiteral("stale_version")));
    expectConflict(errorOf(save(*api, document, QStringLiteral("abc"))));

    server.on("POST", u"/api/library/upload",
              FakeReply::error(403, QStringLiteral("Read only."), QStringLiteral("file_changed")));
    const std::optional<VudiError> other = errorOf(save(*api, document, QStringLiteral("abc")));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->message(), QStringLiteral("Read only."));
    EXPECT_EQ(other->status(), 403);
}

TEST_F(TextDocumentRequestsTest, SavesAWorkspaceFileAgainstItsDigest)
{
    const TextDocument document = opened("old");
    server.on("POST", upload, savedAnswer(QStringLiteral("docs/notes.md"), 3));
    // The result has the digest of the new text as its base, so it can be saved again without
    // reopening.
    TextDocument expected = opened("new");
    EXPECT_EQ(awaitTask(save(*api, document, QStringLiteral("new"))), expected);

    const FakeRequest request = server.requests().value(0);
    // The full path goes into the query together with the digest of "old", the text as it was
    // opened; the form's filename holds only the last segment.
    EXPECT_EQ(request.query,
              (QMap<QString, QString>{{QStringLiteral("file"), QStringLiteral("docs/notes.md")},
                                      {QStringLiteral("baseSha256"), document.base}}));
    EXPECT_TRUE(request.body.contains("filename=\"notes.md\""));
    EXPECT_TRUE(request.body.contains("\r\n\r\nnew\r\n"));

    // Unchanged text is still written: save compares nothing.
    awaitTask(save(*api, expected, QStringLiteral("new")));
    // The second save used the returned document, and its identical text still led to a request.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(TextDocumentRequestsTest, AChangedWorkspaceFileIsTheOneConflictError)
{
    // For a workspace file the code decides, the reverse of the library rule: "file_changed" is a
    // conflict with any of these statuses, while a 409 with the code "locked" below keeps its own
    // message.
    for (const int status : {409, 412, 400}) {
        server.on(
            "POST", upload,
            FakeReply::error(status, QStringLiteral("Changed."), QStringLiteral("file_changed")));
        expectConflict(errorOf(save(*api, opened("old"), QStringLiteral("new"))));
    }
    server.on("POST", upload,
              FakeReply::error(409, QStringLiteral("Locked."), QStringLiteral("locked")));
    const std::optional<VudiError> other =
        errorOf(save(*api, opened("old"), QStringLiteral("new")));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->message(), QStringLiteral("Locked."));
    EXPECT_EQ(other->code(), QStringLiteral("locked"));
}

TEST_F(TextDocumentRequestsTest, ASaveIsConfirmedByPathAndSize)
{
    // "new" has three bytes. 3.0 equals 3, but the string "3" doesn't count, and the path must be
    // the full one: "notes.md" alone doesn't confirm "docs/notes.md".
    const struct
    {
        const char* answer;
        const QString& sentence;
    } cases[] = {
        {R"({"files":[{"path":"docs/notes.md","size":3.0}]})", QString()},
        {R"({"files":[{"path":"docs/notes.md","size":4}]})", unconfirmed},
        {R"({"files":[{"path":"notes.md","size":3}]})", unconfirmed},
        {R"({"files":[{"path":"docs/notes.md","size":"3"}]})", unconfirmed},
        {R"({"files":[{"size":3}]})", unconfirmed},
        {R"({"files":[]})", unconfirmed},
        {R"({})", unconfirmed},
    };
    for (const auto& row : cases) {
        server.on("POST", upload, FakeReply::json(200, QByteArray(row.answer)));
        EXPECT_EQ(sentence(save(*api, opened("old"), QStringLiteral("new"))), row.sentence)
            << row.answer;
    }
}

TEST_F(TextDocumentRequestsTest, SavesUpToTheLimit)
{
    // One byte per character, so this text is exactly at the limit.
    const QString largest(1'000'000, QLatin1Char('a'));
    server.on("POST", upload, savedAnswer(QStringLiteral("docs/notes.md"), 1'000'000));
    EXPECT_EQ(awaitTask(save(*api, opened("old"), largest)).text, largest);
    // Two bytes of UTF-8 each: 500,001 characters are 1,000,002 bytes.
    EXPECT_EQ(sentence(save(*api, opened("old"), QString(500'001, QChar(0xe9)))), tooLarge);
    // Only the first save reached the server; the oversized text was refused before sending.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(TextDocumentRequestsTest, AnUnprotectedSaveChecksTheBaseItselfBeforeWriting)
{
    TextDocument document = opened("old", "notes.md");
    document.unprotected = true;
    // Without a sha256 in this answer, save() has to go on to the raw file to learn its present
    // digest.
    server.on("GET", content, FakeReply::json(200, QByteArray(R"({"content":"","size":3})")));
    server.on("GET", raw, bytes("old"));
    server.on("POST", upload, savedAnswer(QStringLiteral("notes.md"), 3));

    TextDocument expected = opened("new", "notes.md");
    expected.unprotected = true;
    EXPECT_EQ(awaitTask(save(*api, document, QStringLiteral("new"))), expected);
    // The order is content, raw, upload. The write follows only because the raw bytes "old" still
    // match the document's base.
    ASSERT_EQ(server.requests().size(), 3);
    const FakeRequest write = server.requests().value(2);
    // No digest is sent here; overwrite=1 asks for replacement instead. A file at the top level
    // has no directory, so path is present but empty.
    EXPECT_EQ(write.rawTarget, upload.toUtf8() + "?overwrite=1&path=");
    EXPECT_TRUE(write.body.contains("filename=\"notes.md\""));

    // For a nested file the directory goes into path and the last segment into the form's
    // filename.
    TextDocument nested = opened("old", "docs/a b/notes.md");
    nested.unprotected = true;
    server.on("POST", upload, savedAnswer(QStringLiteral("docs/a b/notes.md"), 3));
    awaitTask(save(*api, nested, QStringLiteral("new")));
    EXPECT_EQ(server.requests().last().query,
              (QMap<QString, QString>{{QStringLiteral("path"), QStringLiteral("docs/a b")},
                                      {QStringLiteral("overwrite"), QStringLiteral("1")}}));

    // Someone else wrote the file since it was opened: nothing is written.
    server.on("GET", raw, bytes("theirs"));
    const qsizetype before = server.requests().size();
    expectConflict(errorOf(save(*api, document, QStringLiteral("new"))));
    // The two additional requests are the content and raw reads. The upload count stays at the two
    // earlier saves, so the conflict was found before writing.
    EXPECT_EQ(server.requests().size(), before + 2);
    EXPECT_TRUE(server.requestsTo(upload).size() == 2);
}

TEST_F(TextDocumentRequestsTest, AnUnprotectedSaveRefusesNamesTheFormWouldChange)
{
    // Here the name travels only as the form's filename, so a leading or trailing blank, a quote,
    // a backslash, a tab or a newline is refused. In "docs/ notes.md" the blank leads the last
    // segment, which is the part that counts.
    for (const char* path :
         {"docs/ notes.md", "notes.md ", "a\"b.md", "docs/a\\b.md", "a\tb.md", "a\nb.md"}) {
        TextDocument document = opened("old", path);
        document.unprotected = true;
        const QString name = document.name();
        EXPECT_EQ(sentence(save(*api, document, QStringLiteral("new"))),
                  QStringLiteral("This server can't save a file named ") + name +
                      QStringLiteral(" safely. Rename it or update the server."))
            << path;
    }
    // The name is checked ahead of the two reads, so a refused save sends nothing.
    EXPECT_TRUE(server.requests().isEmpty());

    // The same names are fine where the server checks the digest itself.
    server.on("POST", upload, savedAnswer(QStringLiteral("docs/ notes.md"), 3));
    // A protected save carries the full path in the query, as the digest test above shows, and so
    // isn't held to this rule on names.
    EXPECT_EQ(sentence(save(*api, opened("old", "docs/ notes.md"), QStringLiteral("new"))),
              QString());
}

} // namespace

} // namespace TextDocumentRequestsTestLocal
