/*
 * Exercises the LibraryHistory functions that build a file's request paths, turn a listed version
 * into a library entry, write the reference text and upload a replacement. The first three groups
 * pass in records built here and need no server. The replacement tests talk to a fake server that
 * keeps the requests it received, so they check both the result and what was sent, or that nothing
 * was sent. Requests are read by index, so the order of calls inside a test matters.
 */
#include "client/documents/LibraryHistory.h"
#include "client/conversation/DraftFile.h"
#include "client/library/LibraryLocation.h"
#include "tests/client/JsonFixture.h"
#include "tests/client/documents/ServerFixture.h"

#include <gmock/gmock.h>

namespace {

// Upper and lower case are mixed here, and paths and queries are compared with these exact
// strings, so folding the case of an id would fail the tests.
const QString fileId = QStringLiteral("5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
const QString current = QStringLiteral("0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
const QString older = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
const QString fresh = QStringLiteral("9b2d4f60-1a3c-4e5f-8a7b-6c5d4e3f2a1b");

Record libraryFile()
{
    return Record(QJsonObject{{QStringLiteral("id"), fileId},
                              {QStringLiteral("kind"), QStringLiteral("file")},
                              {QStringLiteral("name"), QStringLiteral("plan.md")},
                              {QStringLiteral("currentVersionId"), current},
                              {QStringLiteral("version"), 4},
                              {QStringLiteral("size"), 12}});
}

// The record passed in is const and stays as it was, so one base record can be varied row by row.
Record with(const Record& record, const char* key, const QJsonValue& value)
{
    return record.merging({{QLatin1String(key), value}});
}

// Turns a thrown VudiError into its message. When nothing is thrown it returns a marker that
// matches no expected sentence, so wrongly accepted input shows up in the comparison.
QString refusalOf(const std::function<void()>& attempt)
{
    try {
        attempt();
    } catch (const VudiError& error) {
        return error.message();
    }
    return QStringLiteral("<accepted>");
}

TEST(LibraryHistory, PathsOfAFile)
{
    const LibraryHistory::Paths paths = LibraryHistory::history(libraryFile());
    EXPECT_EQ(paths.versions,
              QStringLiteral("/api/library/") + fileId + QStringLiteral("/versions"));
    EXPECT_EQ(paths.uses, QStringLiteral("/api/library/") + fileId + QStringLiteral("/uses"));

    // A wrong kind, an id that is no UUID, a null id and an empty record share one refusal. An id
    // such as "../admin" would otherwise become part of the path after /api/library/.
    for (const Record& entry : {with(libraryFile(), "kind", QStringLiteral("folder")),
                                with(libraryFile(), "id", QStringLiteral("../admin")),
                                with(libraryFile(), "id", QJsonValue()), Record()})
        EXPECT_EQ(refusalOf([&] { LibraryHistory::history(entry); }),
                  QStringLiteral("Choose a file."));
}

TEST(LibraryHistory, EntryOfAVersionTakesItsIdSizeAndNumber)
{
    // Only id, number and size are taken over; the version's note is dropped. The size 0 must
    // survive as a real size and not count as missing.
    const Record full = LibraryHistory::entry(
        libraryFile(), jsonRecord(R"({"id":"v-9","version":9,"size":0,"note":"x"})"));
    EXPECT_EQ(full,
              libraryFile().merging({{QStringLiteral("currentVersionId"), QStringLiteral("v-9")},
                                     {QStringLiteral("version"), 9},
                                     {QStringLiteral("size"), 0}}));

    // A version without an id gives an empty currentVersionId, so the file's old id can't pass for
    // it. The size keeps its JSON type, here the string "7". The version key must be present with
    // null, because isNull() is false for an absent key.
    const Record bare = LibraryHistory::entry(libraryFile(), jsonRecord(R"({"size":"7"})"));
    EXPECT_EQ(bare.fields().value(QStringLiteral("currentVersionId")), QJsonValue(QString()));
    EXPECT_EQ(bare.fields().value(QStringLiteral("size")), QJsonValue(QStringLiteral("7")));
    EXPECT_TRUE(bare.fields().value(QStringLiteral("version")).isNull());
    EXPECT_EQ(bare.text(QStringLiteral("name")), QStringLiteral("plan.md"));

    // The file's own size is 12, but an empty version must not inherit it: number() then reads -1.
    EXPECT_EQ(LibraryHistory::entry(libraryFile(), Record()).number(QStringLiteral("size")), -1);
}

TEST(LibraryHistory, ReferenceNamesTheExactVersion)
{
    // The name is quoted with quotes, backslashes and newlines escaped, while "/" and "é" stay. A
    // version that isn't a whole JSON number, such as "3" or 2.5, reads as v0, and missing ids
    // leave their places empty.
    const struct
    {
        Record entry;
        const char* reference;
    } cases[] = {
        {libraryFile(), "Library reference: \"plan.md\" (v4), fileId=5A1B2C3D-4E5F-4A6B-8C7D-"
                        "9E0F1A2B3C4D, versionId=0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f. Read with "
                        "files_read."},
        {jsonRecord(R"({"name":"a \"b\"/c\\d\n.md","id":"f","currentVersionId":"v"})"),
         "Library reference: \"a \\\"b\\\"/c\\\\d\\n.md\" (v0), fileId=f, versionId=v. Read with "
         "files_read."},
        {jsonRecord(R"({"name":"été","version":"3"})"),
         "Library reference: \"été\" (v0), fileId=, versionId=. Read with files_read."},
        {jsonRecord(R"({"version":2.5})"),
         "Library reference: \"\" (v0), fileId=, versionId=. Read with files_read."},
    };
    for (const auto& row : cases)
        EXPECT_EQ(LibraryHistory::reference(row.entry), QString::fromUtf8(row.reference));
}

// Tests of this fixture call answer() before replace(), because it registers the upload reply: a
// single entry wrapped in the "entries" array.
class LibraryReplaceTest : public ServerFixture
{
protected:
    DraftFile text() { return DraftFile(QStringLiteral("plan.md"), "# Plan\n", false); }

    void answer(const QJsonObject& entry)
    {
        server.on(
            "POST", u"/api/library/upload",
            FakeReply::json(200, QJsonObject{{QStringLiteral("entries"), QJsonArray{entry}}}));
    }

    const LibraryLocation folder{QStringLiteral("P-1"), QStringLiteral("folder-1"), false};
};

TEST_F(LibraryReplaceTest, UploadsAgainstTheCurrentVersion)
{
    // The answer must name a version other than the base, here fresh instead of current, or
    // replace() would reject it.
    const Record written = with(libraryFile(), "currentVersionId", fresh);
    answer(written.fields());
    EXPECT_EQ(awaitTask(LibraryHistory::replace(*api, libraryFile(), text(), folder)), written);

    // value() yields a default-built request when the index is out of range, so a missing request
    // fails the comparisons below instead of crashing.
    const FakeRequest request = server.requests().value(0);
    EXPECT_EQ(request.method, "POST");
    // The folder is not the file's business here: only the library's scope goes along.
    EXPECT_EQ(request.query,
              (QMap<QString, QString>{{QStringLiteral("projectId"), QStringLiteral("P-1")},
                                      {QStringLiteral("targetFileId"), fileId},
                                      {QStringLiteral("baseVersionId"), current}}));
    EXPECT_TRUE(request.body.contains("filename=\"plan.md\""));
    EXPECT_TRUE(request.body.contains("# Plan\n"));

    // An explicit base wins over the entry's currentVersionId, and a default location sends no
    // projectId. The reply registered above serves this second call too.
    awaitTask(LibraryHistory::replace(*api, libraryFile(), text(), LibraryLocation{}, older));
    EXPECT_EQ(server.requests().value(1).query,
              (QMap<QString, QString>{{QStringLiteral("targetFileId"), fileId},
                                      {QStringLiteral("baseVersionId"), older}}));
}

TEST_F(LibraryReplaceTest, RefusesBeforeUploadingWithoutAUsableBase)
{
    // With std::nullopt the entry's own version id is the base. An explicit empty string is not a
    // request for that fallback and is refused.
    const struct
    {
        Record entry;
        std::optional<QString> base;
    } cases[] = {
        {with(libraryFile(), "currentVersionId", QString()), std::nullopt},
        {with(libraryFile(), "currentVersionId", QStringLiteral("v-4")), std::nullopt},
        {libraryFile(), QString()},
        {libraryFile(), QStringLiteral("../v")},
        {with(libraryFile(), "kind", QStringLiteral("folder")), std::nullopt},
        {with(libraryFile(), "id", QStringLiteral("f-1")), std::nullopt},
    };
    for (const auto& row : cases)
        EXPECT_EQ(sentence(LibraryHistory::replace(*api, row.entry, text(), folder, row.base)),
                  QStringLiteral("Reload this file and try again."));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LibraryReplaceTest, NeedsANewVersionOfTheSameFile)
{
    const QString unverified = QStringLiteral("The new version could not be verified.");
    const QJsonObject written = with(libraryFile(), "currentVersionId", fresh).fields();
    // A successful status is not enough: the returned entry must carry the same file id and a
    // version id that is present and differs from the base.
    const struct
    {
        const char* name;
        QByteArray answer;
    } cases[] = {
        {"still the base", QJsonDocument(libraryFile().fields()).toJson()},
        {"another file", QJsonDocument(with(Record(written), "id", older).fields()).toJson()},
        {"no version",
         QJsonDocument(with(Record(written), "currentVersionId", QJsonValue()).fields()).toJson()},
    };
    for (const auto& row : cases) {
        server.on("POST", u"/api/library/upload",
                  FakeReply::json(200, "{\"entries\":[" + row.answer + "]}"));
        EXPECT_EQ(sentence(LibraryHistory::replace(*api, libraryFile(), text(), folder)),
                  unverified)
            << row.name;
    }
    // An empty list, a missing key and an object in place of the array all count as unverified.
    for (const char* answer : {R"({"entries":[]})", R"({})", R"({"entries":{}})"}) {
        server.on("POST", u"/api/library/upload", FakeReply::json(200, QByteArray(answer)));
        EXPECT_EQ(sentence(LibraryHistory::replace(*api, libraryFile(), text(), folder)),
                  unverified)
            << answer;
    }
}

TEST_F(LibraryReplaceTest, ErrorsOfTheUploadPassUnchanged)
{
    server.on("POST", u"/api/library/upload",
              FakeReply::error(409, QStringLiteral("A newer version exists."),
                               QStringLiteral("version_conflict")));
    // The 409 keeps the server's wording and code here; turning it into the editor's own conflict
    // error is left to save(), which TextDocumentRequestsTest covers.
    const std::optional<VudiError> error =
        errorOf(LibraryHistory::replace(*api, libraryFile(), text(), folder));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("A newer version exists."));
    EXPECT_EQ(error->status(), 409);
    EXPECT_EQ(error->code(), QStringLiteral("version_conflict"));
}

} // namespace
