/*
 * Drives LibraryFileView, the page of one library file, against a fake server. The static helpers
 * for order, labels and preview text are checked first, then a live page goes through loading,
 * picking, copying, exporting and uploading. The fixture's constructor installs good answers for
 * the versions, uses and read paths, and a test that needs another answer replaces it before the
 * step that asks for it. shown() returns once the page has reported a change or a problem, but the
 * preview is read separately, so tests call previewed() before they look at it.
 */
#include "app/library/LibraryFileView.h"
#include "app/kit/ScreenActivity.h"
#include "tests/app/library/LibraryFixture.h"
#include "tests/support/AsRead.h"

#include <QFile>
#include <QTemporaryDir>

namespace LibraryFileViewTestLocal {

const QString base = u"/api/library/"_s + fileId;
const QString versionsPath = base + u"/versions"_s;
const QString usesPath = base + u"/uses"_s;
const QString readPath = base + u"/read"_s;

// Leaves a key out altogether when there is no number, date or author, so the tests also cover
// records that lack these fields.
QJsonObject version(const QString& id, std::optional<int> number, const QString& createdAt = {},
                    const QString& author = {})
{
    QJsonObject made{{u"id"_s, id}, {u"name"_s, u"notes.md"_s}, {u"size"_s, 5}};
    if (number)
        made.insert(u"version"_s, *number);
    if (!createdAt.isEmpty())
        made.insert(u"createdAt"_s, createdAt);
    if (!author.isEmpty())
        made.insert(u"authorName"_s, author);
    return made;
}

QJsonObject versionsAnswer(const QList<QJsonObject>& versions)
{
    QJsonArray all;
    for (const QJsonObject& one : versions)
        all.append(one);
    return {{u"versions"_s, all}};
}

QStringList idsOf(const QList<Record>& records)
{
    QStringList ids;
    for (const Record& record : records)
        ids.append(record.id());
    return ids;
}

class LibraryFileViewTest : public LibraryFixture
{
protected:
    // Lists the versions oldest first, so a test that sees version two on top proves that the page
    // sorted them itself.
    LibraryFileViewTest()
    {
        vudi.on("GET", versionsPath,
                FakeReply::json(200, versionsAnswer({version(versionOne, 1),
                                                     version(versionTwo, 2, u"2024-01-05"_s)})));
        vudi.on("GET", usesPath, FakeReply::json(200, object(R"({"uses": [{"version": 1}]})")));
        // Echoes the requested version id in the text, so a preview shows which version was really
        // read.
        vudi.on("GET", readPath, [](const FakeRequest& request) {
            return FakeReply::json(
                200, QJsonObject{{u"text"_s, u"text of "_s + request.query.value(u"versionId"_s)}});
        });
    }

    static QJsonObject object(const char* json)
    {
        return QJsonDocument::fromJson(QByteArray(json)).object();
    }

    // The page's change callback captures the fixture, so the view must not outlive the test.
    // Either a change or a problem ends the wait, which lets failed loads use this helper too. It
    // checks with EXPECT because ASSERT can only be used in a function that returns void.
    std::unique_ptr<LibraryFileView> shown(QJsonObject entry = fileEntry())
    {
        auto view = std::make_unique<LibraryFileView>(
            LibraryFileRequest{request(LibraryLocation{projectId, std::nullopt, false}),
                               Record(std::move(entry)), [this]() -> QCoro::Task<void> {
                                   ++changes;
                                   co_return;
                               }});
        view->appear();
        EXPECT_TRUE(waitUntil([&] { return changes > 0 || view->activity().problem(); }));
        return view;
    }

    void previewed(LibraryFileView& view)
    {
        ASSERT_TRUE(waitUntil([&] { return view.preview().has_value(); }));
    }

    // Counts the page's change reports. It is not reset between views, so a second shown() in one
    // test would stop waiting at once if the first had already reported a change.
    int changes = 0;
};

TEST_F(LibraryFileViewTest, VersionsAreNewestFirstInAStableOrder)
{
    // Versions sort by number, highest first, and equal numbers keep their input order, as b and c
    // do in the second case. A missing number counts as 0, so in the third case a ties with c and
    // stays ahead of it.
    const QList<std::pair<QList<QJsonObject>, QStringList>> cases{
        {{version(u"a"_s, 3), version(u"b"_s, 1), version(u"c"_s, 2)}, {u"a"_s, u"c"_s, u"b"_s}},
        {{version(u"a"_s, 1), version(u"b"_s, 2), version(u"c"_s, 2)}, {u"b"_s, u"c"_s, u"a"_s}},
        {{version(u"a"_s, std::nullopt), version(u"b"_s, 1), version(u"c"_s, 0)},
         {u"b"_s, u"a"_s, u"c"_s}},
    };
    for (const auto& [versions, ids] : cases) {
        QList<Record> records;
        for (const QJsonObject& one : versions)
            records.append(Record(one));
        EXPECT_EQ(idsOf(LibraryFileView::newestFirst(records)), ids);
    }
}

TEST_F(LibraryFileViewTest, RowsReadAsNumberDateAndAuthor)
{
    // Only the day of a full timestamp is shown, and a shorter date such as "2024" is shown whole.
    // A missing number reads as v0. A missing author drops its separator too, while the one before
    // the date stays.
    const QList<std::pair<QJsonObject, QString>> versions{
        {version(u"a"_s, 3, u"2024-01-05T10:11:12Z"_s, u"Ann"_s), u"v3 · 2024-01-05 · Ann"_s},
        {version(u"a"_s, 2, u"2024"_s), u"v2 · 2024"_s},
        {version(u"a"_s, std::nullopt), u"v0 · "_s},
    };
    for (const auto& [record, label] : versions)
        EXPECT_EQ(asRead(LibraryFileView::versionLabel(Record(record))), label);
    // A use with a missing or an empty title is called "Chat". The right-to-left case further down
    // compares without asRead, because there the isolate characters U+2068 and U+2069 around the
    // title are part of what is checked.
    EXPECT_EQ(asRead(LibraryFileView::useLabel(Record(object(R"({"version": 1})")))),
              u"Chat · v1"_s);
    EXPECT_EQ(asRead(LibraryFileView::useLabel(Record(object(R"({"title": "", "version": 4})")))),
              u"Chat · v4"_s);
    // The chat's title keeps its place beside the version, whatever its direction.
    EXPECT_EQ(LibraryFileView::useLabel(Record(object(R"({"title": "خطة"})"))),
              u"\u2068خطة\u2069 · v0"_s);
}

TEST_F(LibraryFileViewTest, ThePreviewIsTheTextThenTheNote)
{
    const QString none = u"No preview for this format. Export the file to open it."_s;
    // A text that is a string wins even when it is empty, so the first case gives an empty preview
    // and not "Indexed". The number 4 is not a string, so the note is used instead. An empty or
    // missing note gives the fixed sentence.
    const QList<std::pair<const char*, QString>> answers{
        {R"({"text": "", "note": "Indexed"})", u""_s},
        {R"({"text": "hello", "note": "Indexed"})", u"hello"_s},
        {R"({"text": 4, "note": "Spreadsheet"})", u"Spreadsheet"_s},
        {R"({"note": ""})", none},
        {R"({})", none},
    };
    for (const auto& [answer, preview] : answers)
        EXPECT_EQ(LibraryFileView::previewOf(Record(object(answer))), preview) << answer;
}

TEST_F(LibraryFileViewTest, AReloadPicksTheNewestVersionAndReadsIt)
{
    QJsonObject listed = fileEntry();
    // The entry starts out naming version one as current, so finding version two there after the
    // load proves that it was taken from the fetched versions.
    listed.insert(u"currentVersionId"_s, versionOne);
    const auto view = shown(listed);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(idsOf(view->versions()), (QStringList{versionTwo, versionOne}));
    EXPECT_EQ(view->version(), versionTwo);
    EXPECT_EQ(view->entry().text(u"currentVersionId"_s), versionTwo);
    // Only the newest version can be edited here: picking version one below turns this off.
    EXPECT_TRUE(view->editable());
    EXPECT_EQ(view->uses().size(), 1);
    previewed(*view);
    EXPECT_EQ(view->preview(), u"text of "_s + versionTwo);
    EXPECT_EQ(vudi.requestsTo(versionsPath).first().query,
              (QMap<QString, QString>{{u"projectId"_s, projectId}}));
    EXPECT_EQ(vudi.requestsTo(readPath).last().query,
              (QMap<QString, QString>{{u"projectId"_s, projectId}, {u"versionId"_s, versionTwo}}));

    view->pick(versionOne);
    // Picking clears the old preview at once, before the new read answers, so the text of one
    // version is not shown under another.
    EXPECT_FALSE(view->preview());
    EXPECT_FALSE(view->editable());
    previewed(*view);
    EXPECT_EQ(view->preview(), u"text of "_s + versionOne);
}

TEST_F(LibraryFileViewTest, AnEmptyHistoryLeavesTheEntryAndStillReportsTheChange)
{
    // Replaces the fixture's answer before the page appears. With no versions there is nothing to
    // pick, so the entry stays as it was given and no read is sent.
    vudi.on("GET", versionsPath, FakeReply::json(200, versionsAnswer({})));
    const auto view = shown();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(view->version().isEmpty());
    EXPECT_EQ(view->entry(), Record(fileEntry()));
    EXPECT_TRUE(vudi.requestsTo(readPath).isEmpty());
}

TEST_F(LibraryFileViewTest, AFailedReloadKeepsThePageAndReportsNoChange)
{
    // Only the uses fail here. The two fetched versions are kept, but none is picked and no change
    // is reported.
    vudi.on("GET", usesPath, FakeReply::error(500, u"Uses are offline."_s, u"down"_s));
    const auto view = shown();
    EXPECT_EQ(view->activity().problem(), u"Uses are offline."_s);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(view->versions().size(), 2);
    EXPECT_TRUE(view->version().isEmpty());

    // An entry of another kind is refused with a problem. No change has been counted so far, so
    // this second shown() really waits for that problem.
    QJsonObject folder = fileEntry();
    folder.insert(u"kind"_s, u"folder"_s);
    const auto refused = shown(folder);
    EXPECT_EQ(refused->activity().problem(), u"Choose a file."_s);
}

// Reads answer late: only the read of the version picked last may show.
TEST_F(LibraryFileViewTest, AStaleReadWritesNothing)
{
    const auto view = shown();
    // The first read has to finish before the answers are held, so that the held count below
    // covers only the two picks.
    previewed(*view);
    vudi.on("GET", readPath, [](const FakeRequest& request) {
        return FakeReply::json(200, QJsonObject{{u"text"_s, request.query.value(u"versionId"_s)}})
            .held();
    });
    view->pick(versionOne);
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    view->pick(versionTwo);
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 2; }));
    // The oldest held answer belongs to version one, which is no longer picked.
    vudi.releaseOldest(readPath);
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // Gives the late answer a chance to reach the page. Without this the check for an empty
    // preview could pass merely because nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->preview());
    vudi.releaseOldest(readPath);
    previewed(*view);
    EXPECT_EQ(view->preview(), versionTwo);
}

TEST_F(LibraryFileViewTest, TheReferenceAndTheExportAddressThePickedVersion)
{
    QTemporaryDir folder;
    savePath = folder.filePath(u"notes.md"_s);
    FakeReply download;
    download.body = "hello";
    vudi.on("GET", base + u"/download"_s, download);
    const auto view = shown();
    // The load picked version two, so the older one is picked by hand to show that the reference
    // and the export follow the choice and not the newest version.
    view->pick(versionOne);
    view->copyReference();
    EXPECT_TRUE(view->copied());
    // The reference holds both the number and the id of the picked version: v1 and versionOne,
    // although the entry itself says version 2.
    EXPECT_EQ(copied, QStringList{u"Library reference: \"notes.md\" (v1), fileId="_s + fileId +
                                  u", versionId="_s + versionOne + u". Read with files_read."_s});
    // Picking another version does not take back the mark that a reference was copied.
    view->pick(versionTwo);
    EXPECT_TRUE(view->copied());

    view->pick(versionOne);
    view->exportVersion();
    // The export has two steps: the download must have arrived before finishExport can write it to
    // the chosen path.
    ASSERT_TRUE(waitUntil([&] { return view->exported().has_value(); }));
    EXPECT_EQ(view->exportName(), u"notes.md"_s);
    view->finishExport(savePath);
    EXPECT_EQ(vudi.requestsTo(base + u"/download"_s).first().query,
              (QMap<QString, QString>{{u"projectId"_s, projectId}, {u"versionId"_s, versionOne}}));
    QFile saved(savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "hello");
}

// A new version goes on top of the current one whichever version is picked, and the page then
// picks it.
TEST_F(LibraryFileViewTest, ANewVersionUploadsOnTheCurrentOneAndIsPicked)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"notes.md"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("newer");
    file.close();
    const auto view = shown();
    // Version one is picked, yet the upload must name version two as its base, since that is the
    // current version of the entry.
    view->pick(versionOne);

    // Both answers must be in place before the upload starts. The upload's answer names version
    // three as the current one, and the version list fetched afterwards has to contain it.
    QJsonObject uploaded = fileEntry();
    uploaded.insert(u"currentVersionId"_s, versionThree);
    uploaded.insert(u"version"_s, 3);
    vudi.on("POST", u"/api/library/upload"_s, FakeReply::json(200, listAnswer({uploaded})));
    vudi.on("GET", versionsPath,
            FakeReply::json(200, versionsAnswer({version(versionOne, 1), version(versionTwo, 2),
                                                 version(versionThree, 3)})));
    view->uploadVersion(path);
    ASSERT_TRUE(waitUntil([&] { return view->version() == versionThree; }));
    // The new version can be picked while the page is still working, so the problem and the change
    // count are checked only after the work has ended.
    ASSERT_TRUE(waitUntil([&] { return !view->activity().busy(); }));
    EXPECT_FALSE(view->activity().problem());
    EXPECT_TRUE(view->editable());
    // One change comes from opening the page and one from the new version.
    EXPECT_EQ(changes, 2);
    const FakeRequest sent = vudi.requestsTo(u"/api/library/upload"_s).first();
    EXPECT_EQ(sent.query.value(u"targetFileId"_s), fileId);
    EXPECT_EQ(sent.query.value(u"baseVersionId"_s), versionTwo);
}

} // namespace LibraryFileViewTestLocal
