/*
 * Checks LibraryLocation, a value made of an optional project id, an optional folder id and a
 * trash flag. From a place come the queries for listing it and the changes that create a folder or
 * rename, trash or restore an entry. Most tests compare these built values with expected ones and
 * need no server. The last one sends three requests to a FakeVudi and looks at the target and body
 * that arrive.
 */
#include "client/library/LibraryLocation.h"
#include "client/api/VudiAPI.h"
#include "tests/client/ChangeMatchers.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"

#include <QSet>
#include <gmock/gmock.h>

namespace {

// Entries need a UUID as id; change() refuses one such as "e-1".
const QString entryId = QStringLiteral("9b2f6c1e-1d4a-4e8b-a3c5-7f0e2d4b6a81");

const LibraryLocation personalTop{};
const LibraryLocation personalFolder{std::nullopt, QStringLiteral("F-1"), false};
const LibraryLocation projectFolder{QStringLiteral("P-1"), QStringLiteral("F-1"), false};
const LibraryLocation personalTrash{std::nullopt, std::nullopt, true};
// Holds a folder id next to the trash flag, so the tests can show that a trash listing leaves the
// folder out.
const LibraryLocation projectTrash{QStringLiteral("P-1"), QStringLiteral("F-1"), true};

QueryItems items(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    QueryItems query;
    for (const auto& [name, value] : pairs)
        query.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return query;
}

// `extra` is pasted in right after the name, so it must be empty or begin with a comma to keep the
// JSON valid.
Record entry(const char* extra = "")
{
    return record(QStringLiteral(R"({"id":"%1","name":"plan.md"%2})")
                      .arg(entryId, QString::fromUtf8(extra))
                      .toUtf8()
                      .constData());
}

// The change expected for an entry: the entry's id is in the path and the project, if there is
// one, in the query.
Change patch(const QJsonObject& body, const QueryItems& query = {})
{
    return Change{QStringLiteral("/api/library/") + entryId, QStringLiteral("PATCH"), body, query};
}

TEST(LibraryLocation, GivesTheQueryOfEachPlace)
{
    // scope() gives the project alone and folderQuery() adds the folder as parentId. Personal
    // places have no projectId at all, so the personal top level gives an empty query.
    EXPECT_EQ(personalTop.scope(), QueryItems());
    EXPECT_EQ(personalTop.folderQuery(), QueryItems());
    EXPECT_EQ(projectFolder.scope(), items({{"projectId", "P-1"}}));
    EXPECT_EQ(projectFolder.folderQuery(), items({{"projectId", "P-1"}, {"parentId", "F-1"}}));
    EXPECT_EQ(personalFolder.folderQuery(), items({{"parentId", "F-1"}}));
    EXPECT_EQ(projectTrash.scope(), items({{"projectId", "P-1"}}));

    // A search drops parentId, so " plan+b " in project folder F-1 asks for the project and the
    // text, blanks kept. In the trash neither the folder nor the search text is sent, only the
    // project and trash=true.
    const struct
    {
        const char* name;
        LibraryLocation place;
        const char* search;
        QueryItems expected;
    } listings[] = {
        {"top level", personalTop, "", {}},
        {"project folder", projectFolder, "", items({{"projectId", "P-1"}, {"parentId", "F-1"}})},
        {"search covers the whole library", projectFolder, " plan+b ",
         items({{"projectId", "P-1"}, {"query", " plan+b "}})},
        {"trash", personalTrash, "", items({{"trash", "true"}})},
        {"search in the trash", projectTrash, "plan",
         items({{"projectId", "P-1"}, {"trash", "true"}})},
    };
    for (const auto& row : listings)
        EXPECT_EQ(row.place.listQuery(QString::fromUtf8(row.search)), row.expected) << row.name;

    // The trash is not a destination, so asking it for a folder query must throw; getting past the
    // call is the failure.
    try {
        projectTrash.folderQuery();
        ADD_FAILURE() << "the trash gave a folder query";
    } catch (const VudiError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Choose a destination outside the trash."));
    }
}

TEST(LibraryLocation, BuildsNewFoldersFromOneTrimmedName)
{
    // 254 letters and an "e" followed by a combining accent: 255 characters to a reader but 256
    // code points. It is accepted, and one more letter is refused, so the limit counts visible
    // characters and not code units.
    const QString longest = QString(254, QLatin1Char('a')) + QString::fromUtf8("e\xcc\x81");
    const Refusal badName{QStringLiteral("Enter a single file or folder name.")};
    // Names are trimmed before they are judged, so " .. " is refused like "..". The parent folder
    // travels in the body but the project in the query. An empty name in the trash gets the
    // wording about the trash, which shows that the place is checked first.
    expectCases({
        {"top level", [] { return personalTop.newFolder(QStringLiteral("  Plans \n")); },
         post(QStringLiteral("/api/library/folders"), json(R"({"name":"Plans"})"))},
        {"project folder", [] { return projectFolder.newFolder(QStringLiteral("Q3")); },
         Change{QStringLiteral("/api/library/folders"), QStringLiteral("POST"),
                json(R"({"name":"Q3","parentId":"F-1"})"), items({{"projectId", "P-1"}})}},
        {"255 characters, one of them two code points",
         [&] { return personalTop.newFolder(longest); },
         post(QStringLiteral("/api/library/folders"),
              QJsonObject{{QStringLiteral("name"), longest}})},
        {"256 characters", [&] { return personalTop.newFolder(longest + QLatin1Char('b')); },
         badName},
        {"blanks only", [] { return personalTop.newFolder(QStringLiteral(" \t\n")); }, badName},
        {"dot", [] { return personalTop.newFolder(QStringLiteral(".")); }, badName},
        {"dot dot", [] { return personalTop.newFolder(QStringLiteral(" .. ")); }, badName},
        {"slash", [] { return personalTop.newFolder(QStringLiteral("a/b")); }, badName},
        {"backslash", [] { return personalTop.newFolder(QStringLiteral("a\\b")); }, badName},
        {"the trash refuses before the name is read",
         [] { return personalTrash.newFolder(QString()); },
         Refusal{QStringLiteral("Choose a destination outside the trash.")}},
    });
}

// "from" repeats the name, parentId and deletedAt that the listing gave, with null for a missing
// one. Without a new name the entry changes sides: trashed is true when called from a folder and
// false when called from the trash. An entry whose deletedAt does not fit the place is refused
// with a request to refresh.
TEST(LibraryLocation, ChangesAnEntryFromWhereTheListingShowedIt)
{
    const Refusal refresh{QStringLiteral("Refresh this folder and try again.")};
    expectCases({
        {"trash an entry without parent", [] { return personalTop.change(entry()); },
         patch(json(
             R"({"from":{"name":"plan.md","parentId":null,"deletedAt":null},"trashed":true})"))},
        {"rename in a project folder",
         [] {
             return projectFolder.change(entry(R"(,"parentId":"F-1")"), QStringLiteral(" new.md "));
         },
         patch(
             json(
                 R"({"from":{"name":"plan.md","parentId":"F-1","deletedAt":null},"name":"new.md"})"),
             items({{"projectId", "P-1"}}))},
        {"restore from the trash keeps the values as received",
         [] {
             // A parentId of 7 is not a usual id, but "from" must carry it as received, still a
             // number.
             return personalTrash.change(
                 entry(R"(,"parentId":7,"deletedAt":"2024-05-01T10:00:00Z")"));
         },
         patch(json(
             R"({"from":{"name":"plan.md","parentId":7,"deletedAt":"2024-05-01T10:00:00Z"},"trashed":false})"))},
        {"a deleted entry outside the trash",
         [] {
             return personalFolder.change(entry(R"(,"deletedAt":"2024-05-01T10:00:00Z")"),
                                          QStringLiteral("x"));
         },
         refresh},
        {"a live entry in the trash", [] { return personalTrash.change(entry()); }, refresh},
        {"id not a UUID",
         [] { return personalTop.change(record(R"({"id":"e-1","name":"plan.md"})")); }, refresh},
        {"no name",
         [] {
             return personalTop.change(record(R"({"id":"9b2f6c1e-1d4a-4e8b-a3c5-7f0e2d4b6a81"})"));
         },
         refresh},
        {"bad new name", [] { return personalTop.change(entry(), QStringLiteral("../x")); },
         Refusal{QStringLiteral("Enter a single file or folder name.")}},
    });
}

TEST(LibraryLocation, EqualsAndHashesByAllThreeFields)
{
    // A project id that is present but empty differs from no project id, so this place must not
    // equal personalTop, although neither holds any text.
    const LibraryLocation emptyProject{QString(), std::nullopt, false};
    EXPECT_EQ(projectFolder,
              (LibraryLocation{QStringLiteral("P-1"), QStringLiteral("F-1"), false}));
    EXPECT_NE(projectFolder, projectTrash);
    EXPECT_NE(personalTop, emptyProject);
    // projectFolder is listed twice, so five entries make a set of four.
    const QSet<LibraryLocation> places{personalTop, emptyProject, projectFolder, projectTrash,
                                       projectFolder};
    EXPECT_EQ(places.size(), 4);
    EXPECT_NE(qHash(personalTop), qHash(emptyProject));
}

TEST(LibraryLocation, ItsRequestsGoOverTheWireAsBuilt)
{
    // Declared before the API object, so it is destroyed after it and is there for as long as
    // requests can be made.
    FakeVudi server;
    SessionConfiguration configuration;
    // The TLS settings must be in place before the API object is built from this configuration.
    configuration.tls = server.clientTls();
    VudiAPI api(Origin(server.originText()), QStringLiteral("s3cr3t"), configuration);
    server.on("GET", u"/api/library", FakeReply::json(200, QJsonObject{}));
    server.on("POST", u"/api/library/folders", FakeReply::json(200, QJsonObject{}));
    server.on("PATCH", QStringLiteral("/api/library/") + entryId,
              FakeReply::json(200, QJsonObject{}));

    // Each call is awaited before the next one starts, which fixes the order of the recorded
    // requests.
    awaitTask(api.call(QStringLiteral("/api/library"), QStringLiteral("GET"), std::nullopt,
                       projectFolder.listQuery(QStringLiteral("a+b"))));
    awaitTask(projectFolder.newFolder(QStringLiteral("Q3")).send(api));
    awaitTask(projectFolder.change(entry(R"(,"parentId":"F-1")")).send(api));

    const QList<FakeRequest> sent = server.requests();
    // Stops here on a wrong count, because the checks below index the list.
    ASSERT_EQ(sent.size(), 3);
    // The plus sign must arrive as %2B, since a bare + in a query is often read as a blank.
    EXPECT_EQ(sent[0].rawTarget, "/api/library?projectId=P-1&query=a%2Bb");
    EXPECT_EQ(sent[1].rawTarget, "/api/library/folders?projectId=P-1");
    EXPECT_EQ(sent[1].json(), json(R"({"name":"Q3","parentId":"F-1"})"));
    EXPECT_EQ(sent[2].rawTarget, "/api/library/" + entryId.toUtf8() + "?projectId=P-1");
    // This compares raw bytes, so key order counts: QJsonObject keeps its keys sorted, which puts
    // deletedAt before name.
    EXPECT_EQ(sent[2].body,
              R"({"from":{"deletedAt":null,"name":"plan.md","parentId":"F-1"},"trashed":true})");
}

} // namespace
