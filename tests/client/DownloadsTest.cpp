/*
 * Checks downloads of group files, chat exports, library files and chat images against a local
 * fake server. The file downloads go through three stages: the record is checked before a request
 * is sent, the request goes to the path for its kind, and the received bytes must match the
 * announced size. Failures arrive as VudiError, which the fixture's sentence() turns into text for
 * comparison. Images follow other rules: their path is checked, but no size limit applies.
 */
#include "client/api/Downloads.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/library/LibraryLocation.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"

#include <QJsonDocument>
#include <gmock/gmock.h>

namespace {

const QString fileId = QStringLiteral("5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
const QString versionId = QStringLiteral("0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
const QString room = QStringLiteral("6F5E4D3C-2B1A-4098-8765-43210FEDCBA9");
const QString chat = QStringLiteral("chat-1");
// The largest download, written out rather than taken from the code: 32 MiB.
constexpr qint64 largestDownload = 33'554'432;

// Lays the changes over a valid record, so a case states only the field it spoils.
Record fields(const QJsonObject& base, const QJsonObject& changes)
{
    return Record(base).merging(changes);
}

// A group file that passes every check when asked for with the same room. The size of 4 matches
// the four-byte bodies the tests serve.
QJsonObject groupFile()
{
    return {{QStringLiteral("id"), fileId},
            {QStringLiteral("roomId"), room},
            {QStringLiteral("state"), QStringLiteral("ready")},
            {QStringLiteral("size"), 4}};
}

// A finished export from the chat, without a destination chat, which is the form that may be
// downloaded.
QJsonObject exportRecord()
{
    return {{QStringLiteral("id"), fileId},
            {QStringLiteral("state"), QStringLiteral("complete")},
            {QStringLiteral("sourceChatId"), chat},
            {QStringLiteral("size"), 4}};
}

// The current version id is needed because the download request names the version it wants.
QJsonObject libraryFile()
{
    return {{QStringLiteral("id"), fileId},
            {QStringLiteral("kind"), QStringLiteral("file")},
            {QStringLiteral("currentVersionId"), versionId},
            {QStringLiteral("size"), 4}};
}

QJsonObject with(const char* key, const QJsonValue& value)
{
    return {{QLatin1String(key), value}};
}

// Takes the object by value, so removing the key leaves the caller's object as it was.
QJsonObject without(QJsonObject object, const char* key)
{
    object.remove(QLatin1String(key));
    return object;
}

// Gives each test its own server and a client connected to it. The server is declared before the
// client because client() reads the server's TLS settings and address while the members are being
// initialised; swapping them would use a server not yet constructed.
class DownloadsTest : public testing::Test
{
protected:
    std::unique_ptr<VudiAPI> client()
    {
        SessionConfiguration configuration;
        // Takes the TLS settings from the fake server, so that the client can connect to it.
        configuration.tls = server.clientTls();
        return std::make_unique<VudiAPI>(Origin(server.originText()), QStringLiteral("s3cr3t"),
                                         configuration);
    }

    // The refusal sentence, or "" when the bytes came.
    QString sentence(QCoro::Task<QByteArray> task)
    {
        try {
            // Assigned only when the task succeeds. After an error the member keeps what an
            // earlier call left there, so a test that checks it must clear it first.
            bytes = awaitTask(std::move(task));
        } catch (const VudiError& error) {
            return error.message();
        }
        return {};
    }

    FakeVudi server;
    std::unique_ptr<VudiAPI> api = client();
    QByteArray bytes;
};

// Every row has one reason to be refused, and the refusal must come from the record alone. Room
// ids are compared with letter case: the "another room" row passes the same id in lower case and
// is still refused.
TEST_F(DownloadsTest, RefusesBeforeAnyRequestWhatIsNotAReadyFileWithinTheLimit)
{
    const QString groupRefusal = QStringLiteral("Select an available file up to 32 MB.");
    const QString exportRefusal = QStringLiteral("Choose a completed export up to 32 MB.");
    const QString libraryRefusal =
        QStringLiteral("Choose a file up to 32 MB to export from this view.");
    const QJsonObject library = libraryFile();
    const struct
    {
        const char* name;
        std::function<QCoro::Task<QByteArray>(VudiAPI&)> download;
        // Refers to one of the three sentences above, which outlive the table.
        const QString& refusal;
    } cases[] = {
        {"group: size above the limit",
         [](VudiAPI& api) {
             // One byte over the limit, 33,554,433, is the smallest size that is too large; the
             // limit itself is accepted in a later test.
             return downloadGroupFile(api, fields(groupFile(), with("size", largestDownload + 1)),
                                      room);
         },
         groupRefusal},
        {"group: negative size",
         [](VudiAPI& api) {
             return downloadGroupFile(api, fields(groupFile(), with("size", -1)), room);
         },
         groupRefusal},
        {"group: size as text",
         [](VudiAPI& api) {
             // The text would read as the right number, yet only a JSON number counts as a size.
             return downloadGroupFile(api, fields(groupFile(), with("size", QStringLiteral("4"))),
                                      room);
         },
         groupRefusal},
        {"group: size as a Boolean",
         [](VudiAPI& api) {
             // A Boolean must not pass as the number 1.
             return downloadGroupFile(api, fields(groupFile(), with("size", true)), room);
         },
         groupRefusal},
        {"group: no size",
         [](VudiAPI& api) {
             return downloadGroupFile(api, Record(without(groupFile(), "size")), room);
         },
         groupRefusal},
        {"group: not ready",
         [](VudiAPI& api) {
             return downloadGroupFile(
                 api, fields(groupFile(), with("state", QStringLiteral("staged"))), room);
         },
         groupRefusal},
        {"group: another room",
         [](VudiAPI& api) { return downloadGroupFile(api, Record(groupFile()), room.toLower()); },
         groupRefusal},
        {"group: id not a UUID",
         [](VudiAPI& api) {
             return downloadGroupFile(api, fields(groupFile(), with("id", QStringLiteral("f-1"))),
                                      room);
         },
         groupRefusal},
        {"export: to another chat",
         [](VudiAPI& api) {
             // An export that names a destination chat is a transfer between chats and is not
             // offered as a download.
             return exportTransfer(
                 api, fields(exportRecord(), with("destinationChatId", QStringLiteral("c2"))),
                 chat);
         },
         exportRefusal},
        {"export: from another chat",
         [](VudiAPI& api) {
             return exportTransfer(api, Record(exportRecord()), QStringLiteral("c2"));
         },
         exportRefusal},
        {"export: not complete",
         [](VudiAPI& api) {
             return exportTransfer(
                 api, fields(exportRecord(), with("state", QStringLiteral("pending"))), chat);
         },
         exportRefusal},
        {"export: too large",
         [](VudiAPI& api) {
             return exportTransfer(api, fields(exportRecord(), with("size", 40'000'000)), chat);
         },
         exportRefusal},
        {"export: one byte above the limit",
         [](VudiAPI& api) {
             return exportTransfer(api, fields(exportRecord(), with("size", largestDownload + 1)),
                                   chat);
         },
         exportRefusal},
        {"library: one byte above the limit",
         [](VudiAPI& api) {
             return download(api, fields(libraryFile(), with("size", largestDownload + 1)),
                             LibraryLocation{});
         },
         libraryRefusal},
        {"library: no current version",
         [](VudiAPI& api) {
             // Without a current version there is nothing to put in the versionId of the request.
             return download(api, Record(without(libraryFile(), "currentVersionId")),
                             LibraryLocation{});
         },
         libraryRefusal},
        {"library: a folder",
         [](VudiAPI& api) {
             return download(api, fields(libraryFile(), with("kind", QStringLiteral("folder"))),
                             LibraryLocation{});
         },
         libraryRefusal},
        {"library: fractional size",
         [](VudiAPI& api) {
             // A size has to be a whole number of bytes; 4.5 is refused rather than rounded.
             return download(api, fields(libraryFile(), with("size", 4.5)), LibraryLocation{});
         },
         libraryRefusal},
    };
    for (const auto& row : cases)
        EXPECT_EQ(sentence(row.download(*api)), row.refusal) << row.name;
    // Holds for the whole table: a single row that reached the network would leave a request here.
    EXPECT_TRUE(server.requests().isEmpty());
}

// Runs the accepted forms of all three downloads and then reads the recorded requests in the order
// they were sent: one group file, three exports and two library files, six in all.
TEST_F(DownloadsTest, SendsEachDownloadToItsPlace)
{
    const QByteArray four("abcd");
    server.on("GET", QStringLiteral("/api/room-files/") + fileId, FakeReply::json(200, four));
    server.on("GET", QStringLiteral("/api/file-transfers/%1/download").arg(fileId),
              FakeReply::json(200, four));
    server.on("GET", QStringLiteral("/api/library/%1/download").arg(fileId),
              FakeReply::json(200, four));

    EXPECT_EQ(awaitTask(downloadGroupFile(*api, Record(groupFile()), room)), four);
    EXPECT_EQ(awaitTask(exportTransfer(*api, Record(exportRecord()), chat)), four);
    // An empty destination chat id counts the same as none, so this export is still downloadable.
    EXPECT_EQ(awaitTask(exportTransfer(
                  *api, fields(exportRecord(), with("destinationChatId", QString())), chat)),
              four);
    // The transfer list calls a finished transfer "completed".
    EXPECT_EQ(awaitTask(exportTransfer(
                  *api, fields(exportRecord(), with("state", QStringLiteral("completed"))), chat)),
              four);
    // Of this location only the project reaches the request: "P-1" becomes projectId, while "F-1"
    // does not appear in the expected target.
    EXPECT_EQ(
        awaitTask(download(*api, Record(libraryFile()),
                           LibraryLocation{QStringLiteral("P-1"), QStringLiteral("F-1"), false})),
        four);
    EXPECT_EQ(awaitTask(download(*api, Record(libraryFile()),
                                 LibraryLocation{std::nullopt, std::nullopt, true})),
              four);

    const QList<FakeRequest> sent = server.requests();
    ASSERT_EQ(sent.size(), 6);
    const QByteArray id = fileId.toUtf8();
    // The raw targets are compared as text, so the order of the query items matters too. Group
    // files add download=1, and library files put projectId, if there is one, before versionId.
    EXPECT_EQ(sent[0].rawTarget, "/api/room-files/" + id + "?download=1");
    EXPECT_EQ(sent[1].rawTarget, "/api/file-transfers/" + id + "/download");
    EXPECT_EQ(sent[3].rawTarget, "/api/file-transfers/" + id + "/download");
    EXPECT_EQ(sent[4].rawTarget,
              "/api/library/" + id + "/download?projectId=P-1&versionId=" + versionId.toUtf8());
    EXPECT_EQ(sent[5].rawTarget,
              "/api/library/" + id + "/download?versionId=" + versionId.toUtf8());
    for (const FakeRequest& request : sent) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_TRUE(request.body.isEmpty());
        // The session given to the client in the fixture travels as a cookie on every download.
        EXPECT_EQ(request.header("cookie"), "vc_session=s3cr3t");
    }
}

// Both a shorter and a longer body are refused, also at the two ends of the range. Size 0 with an
// empty body is a valid download, and so is a body of exactly the limit.
TEST_F(DownloadsTest, RefusesBytesThatDifferFromTheAnnouncedSize)
{
    const QString path = QStringLiteral("/api/room-files/") + fileId;
    const struct
    {
        qint64 announced;
        qsizetype received;
        const char* sentence;
    } cases[] = {
        {4, 4, ""},
        {4, 3, "The attachment size changed."},
        {4, 5, "The attachment size changed."},
        {0, 0, ""},
        {0, 1, "The attachment size changed."},
        {largestDownload, largestDownload, ""},
        {largestDownload, largestDownload + 1, "The attachment size changed."},
        {largestDownload, largestDownload + 4'000'000, "The attachment size changed."},
    };
    for (const auto& row : cases) {
        // Registers the same path again on each pass, so the newest reply has to replace the one
        // before.
        server.on("GET", path, FakeReply::json(200, QByteArray(row.received, 'x')));
        // Without this, a refused row would still see the bytes of the accepted row before it.
        bytes.clear();
        EXPECT_EQ(sentence(downloadGroupFile(*api, fields(groupFile(), with("size", row.announced)),
                                             room)),
                  QString::fromUtf8(row.sentence))
            << row.announced << " announced, " << row.received << " sent";
        // An empty sentence starts with a zero character, so the test reads as "was refused". With
        // 4 announced and 3 sent nothing is handed over and the size is 0; with 4 and 4 it is 4.
        EXPECT_EQ(bytes.size(), *row.sentence ? 0 : row.received);
    }

    // The library record announces 4 bytes and gets 3, and the export below gets 5. Each kind of
    // download has its own sentence for the mismatch.
    server.on("GET", QStringLiteral("/api/library/%1/download").arg(fileId),
              FakeReply::json(200, QByteArray("abc")));
    EXPECT_EQ(sentence(download(*api, Record(libraryFile()), LibraryLocation{})),
              QStringLiteral("The download size changed. Reload this folder."));
    server.on("GET", QStringLiteral("/api/file-transfers/%1/download").arg(fileId),
              FakeReply::json(200, QByteArray("abcde")));
    EXPECT_EQ(sentence(exportTransfer(*api, Record(exportRecord()), chat)),
              QStringLiteral("File size does not match the snapshot."));
}

TEST_F(DownloadsTest, StopsReadingOneBytePastTheLimit)
{
    // The server sends limit + 1 bytes of a longer body and then hangs up: only a client that
    // stopped at that byte sees a size mismatch rather than a broken connection.
    server.on("GET", QStringLiteral("/api/room-files/") + fileId,
              FakeReply::json(200, QByteArray(2 * (largestDownload + 1), 'x')).droppedMidway());
    // The body is twice 33,554,433 bytes, so half of it is the limit plus one. With the limit
    // announced, that one extra byte is enough to prove a mismatch, and reading on would only meet
    // the dropped connection.
    EXPECT_EQ(
        sentence(downloadGroupFile(*api, fields(groupFile(), with("size", largestDownload)), room)),
        QStringLiteral("The attachment size changed."));
}

// An error reply keeps its sentence, status and code instead of being replaced by a download
// sentence.
TEST_F(DownloadsTest, ServerErrorsPassUnchanged)
{
    server.on(
        "GET", QStringLiteral("/api/room-files/") + fileId,
        FakeReply::error(404, QStringLiteral("That file is gone."), QStringLiteral("not_found")));
    try {
        awaitTask(downloadGroupFile(*api, Record(groupFile()), room));
        // Reached only when nothing was thrown; without it a download that wrongly succeeded would
        // pass the test.
        ADD_FAILURE() << "accepted";
    } catch (const VudiError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("That file is gone."));
        EXPECT_EQ(error.status(), 404);
        EXPECT_EQ(error.code(), QStringLiteral("not_found"));
    }

    // An error page past the limit is still the error, not a size mismatch.
    server.on("GET", QStringLiteral("/api/room-files/") + fileId,
              FakeReply::json(502, QByteArray(largestDownload + 2, '<')));
    try {
        awaitTask(downloadGroupFile(*api, Record(groupFile()), room));
        ADD_FAILURE() << "accepted";
    } catch (const VudiError& error) {
        // The body is not a JSON error, so the sentence is built from the status alone.
        EXPECT_EQ(error.message(), QStringLiteral("Request failed (HTTP 502)."));
        EXPECT_EQ(error.status(), 502);
    }
}

TEST_F(DownloadsTest, ImagesComeWholeFromChatMediaOnly)
{
    // One byte more than file downloads may have: the image has to arrive complete, without being
    // cut or refused.
    const QByteArray large(largestDownload + 1, 'j');
    server.on("GET", u"/api/chats/c1/media/p.jpg", FakeReply::json(200, large));
    EXPECT_EQ(awaitTask(image(*api, QStringLiteral("/api/chats/c1/media/p.jpg"))), large);

    // These paths fail in different ways: a segment other than "media", rooms instead of chats, no
    // chat id, a full URL to another host, dot segments, and empty segments or file name. Dot
    // segments are refused even where they would resolve to a valid path, as in "/media/./p.jpg".
    for (const char* path :
         {"/api/chats/c1/files/p.jpg", "/api/rooms/r/media/p.jpg", "/api/chats/media",
          "https://elsewhere/api/chats/c1/media/p.jpg", "/api/chats/c1/media/../../c2/media/p.jpg",
          "/api/chats/c1/media/..", "/api/chats/./media/p.jpg", "/api/chats/c1/media/./p.jpg",
          "/api/chats//media/p.jpg", "/api/chats/c1/media//p.jpg", "/api/chats/c1/media/"})
        EXPECT_EQ(sentence(image(*api, QString::fromUtf8(path))), QStringLiteral("Invalid media."))
            << path;
    // Only the valid image above was requested, so the bad paths were refused before anything was
    // sent.
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace
