/*
 * Drives LibraryView, the listing of one place in the library, against a fake server and a clock
 * that the tests move by hand. shown() opens a place and waits for its first load, and idle()
 * waits until neither an action nor a load is running. Tests install an answer for the library
 * path, act on the view, then compare the recorded requests with what the view shows. Where two
 * loads or actions must overlap, the server holds its answers until the test releases them.
 */
#include "app/library/LibraryView.h"
#include "tests/app/library/LibraryFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace LibraryViewTestLocal {

using namespace std::chrono_literals;

const QString library = u"/api/library"_s;

class LibraryViewTest : public LibraryFixture
{
protected:
    // Waits only for loading to end, so it also returns after a failed load. The first answer must
    // not be held, or the wait runs out.
    std::unique_ptr<LibraryView> shown(LibraryLocation place = {})
    {
        auto view = std::make_unique<LibraryView>(request(std::move(place)));
        view->appear();
        EXPECT_TRUE(waitUntil([&] { return !view->loading(); }));
        return view;
    }

    // Both flags matter because a write is followed by a reload: looking at only one of them could
    // end the wait between the two.
    void idle(LibraryView& view)
    {
        ASSERT_TRUE(waitUntil([&] { return !view.busy() && !view.loading(); }));
    }
};

// A typed search waits for the text to stand still, then searches the whole library.
TEST_F(LibraryViewTest, TypingSendsOneSearchOnceTheTextStandsStill)
{
    vudi.on("GET", library, FakeReply::json(200, listAnswer({fileEntry()})));
    // Starts inside a folder, so the search below can show that it leaves the folder and that
    // clearing the text returns to it.
    const auto view = shown(LibraryLocation{projectId, folderId, false});
    ASSERT_EQ(vudi.requestsTo(library).size(), 1);

    view->setSearch(u"n"_s);
    // Each change of the text restarts a wait of 300 ms. The second text comes at 200 ms, so 299
    // ms later, at 499 ms, nothing has been sent, and one more millisecond sends a single search
    // for "no".
    clock.advance(200ms);
    view->setSearch(u"no"_s);
    clock.advance(299ms);
    EXPECT_EQ(vudi.requestsTo(library).size(), 1);
    // The header and the hidden places follow the typed text at once, before the search is sent.
    EXPECT_EQ(view->header(), u"Search results"_s);
    EXPECT_FALSE(view->showsPlaces());
    clock.advance(1ms);
    ASSERT_TRUE(vudi.waitForRequests(2));
    idle(*view);
    ASSERT_EQ(vudi.requestsTo(library).size(), 2);
    // The whole query is compared, so this also proves that parentId is gone: the search covers
    // the project and not just the open folder.
    EXPECT_EQ(vudi.requestsTo(library).last().query,
              (QMap<QString, QString>{{u"projectId"_s, projectId}, {u"query"_s, u"no"_s}}));

    // Spaces are a search too, sent as typed.
    view->setSearch(u"  "_s);
    clock.advance(300ms);
    ASSERT_TRUE(vudi.waitForRequests(3));
    EXPECT_EQ(vudi.requestsTo(library).last().query.value(u"query"_s), u"  "_s);

    // Clearing the text needs no wait. The clock is not moved here, yet the folder is listed
    // again.
    view->setSearch(QString());
    ASSERT_TRUE(vudi.waitForRequests(4));
    EXPECT_EQ(vudi.requestsTo(library).last().query,
              (QMap<QString, QString>{{u"projectId"_s, projectId}, {u"parentId"_s, folderId}}));
    EXPECT_EQ(view->header(), u"Contents"_s);
}

TEST_F(LibraryViewTest, EachPlaceListsWithItsOwnQuery)
{
    // One place with the query it must send and the controls it must show.
    struct Case
    {
        LibraryLocation place;
        QMap<QString, QString> query;
        bool places;
        bool adding;
        bool done;
    };
    // In order: the personal root, a project's root, a folder and a project's trash. Only the
    // personal root has the done button, and only the two roots show the places. The trash offers
    // neither adding nor searching.
    const QList<Case> cases{
        {{}, {}, true, true, true},
        {{projectId, std::nullopt, false}, {{u"projectId"_s, projectId}}, true, true, false},
        {{std::nullopt, folderId, false}, {{u"parentId"_s, folderId}}, false, true, false},
        {{projectId, std::nullopt, true},
         {{u"projectId"_s, projectId}, {u"trash"_s, u"true"_s}},
         false,
         false,
         false},
    };
    vudi.on("GET", library, FakeReply::json(200, listAnswer({})));
    for (const Case& row : cases) {
        // Names the failing row by its query keys, which differ from row to row.
        SCOPED_TRACE(row.query.keys().join(u',').toStdString());
        const auto view = shown(row.place);
        EXPECT_EQ(vudi.requestsTo(library).last().query, row.query);
        EXPECT_EQ(view->showsPlaces(), row.places);
        EXPECT_EQ(view->showsAdding(), row.adding);
        EXPECT_EQ(view->showsSearch(), !row.place.trash);
        EXPECT_EQ(view->showsDone(), row.done);
        EXPECT_TRUE(view->showsEmpty());
    }
}

TEST_F(LibraryViewTest, ProjectFilesAreOfferedInThePersonalRootOnly)
{
    // The request hands out this list through a callback, so it is filled before the view is
    // opened.
    projects = {Record(QJsonObject{{u"id"_s, projectId}, {u"name"_s, u"Launch"_s}})};
    vudi.on("GET", library, FakeReply::json(200, listAnswer({})));
    const auto root = shown();
    ASSERT_EQ(root->projects().size(), 1);
    const LibraryRequest pushed = root->projectRoot(root->projects().first());
    EXPECT_EQ(pushed.place, (LibraryLocation{projectId, std::nullopt, false}));
    EXPECT_EQ(pushed.title, u"Launch"_s);
    // The callback still returns the project here, so the empty list shows that the view itself
    // leaves projects out inside a project.
    EXPECT_TRUE(shown(pushed.place)->projects().isEmpty());
    // The trash and folder places take their project from the view they are opened from, which has
    // none here.
    EXPECT_EQ(root->trash().place, (LibraryLocation{std::nullopt, std::nullopt, true}));
    EXPECT_EQ(root->folder(Record(folderEntry())).place,
              (LibraryLocation{std::nullopt, folderId, false}));
}

// Only the newest load applies its answer and ends loading; an older one arriving later is
// dropped.
TEST_F(LibraryViewTest, ALateAnswerIsDroppedAndDoesNotEndLoading)
{
    // Gives the two loads different entries, a folder for the plain listing and a file for the
    // search, so the final list shows whose answer was used.
    vudi.on("GET", library, [](const FakeRequest& request) {
        const bool searching = request.query.contains(u"query"_s);
        return FakeReply::json(200, listAnswer({searching ? fileEntry() : folderEntry()})).held();
    });
    // Built directly because shown() waits for loading to end, which cannot happen while the
    // answer is held.
    LibraryView view(request());
    view.appear();
    ASSERT_TRUE(vudi.waitForRequests(1));
    view.setSearch(u"notes"_s);
    clock.advance(300ms);
    ASSERT_TRUE(vudi.waitForRequests(2));

    // The oldest held answer is the plain listing, which the search has already replaced.
    vudi.releaseOldest(library);
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // Lets the old answer arrive before the checks. Otherwise they could pass just because it was
    // still on its way.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.loading());
    EXPECT_TRUE(view.entries().isEmpty());

    vudi.releaseOldest(library);
    ASSERT_TRUE(waitUntil([&] { return !view.loading(); }));
    ASSERT_EQ(view.entries().size(), 1);
    EXPECT_EQ(view.entries().first().id(), fileId);
}

TEST_F(LibraryViewTest, AFailedLoadEmptiesTheListWithoutTheEmptyText)
{
    // The first load fills the list, so that the failed one has something to empty.
    vudi.on("GET", library, FakeReply::json(200, listAnswer({fileEntry()})));
    const auto view = shown();
    ASSERT_EQ(view->entries().size(), 1);
    vudi.on("GET", library, FakeReply::error(500, u"The library is offline."_s, u"down"_s));
    view->refresh();
    ASSERT_TRUE(waitUntil([&] { return view->problem().has_value(); }));
    idle(*view);
    EXPECT_EQ(view->problem(), u"The library is offline."_s);
    EXPECT_TRUE(view->entries().isEmpty());
    // An empty list after a failure must not be presented as an empty folder.
    EXPECT_FALSE(view->showsEmpty());
}

TEST_F(LibraryViewTest, AnUnusableNameIsRefusedAndNothingIsSent)
{
    vudi.on("GET", library, FakeReply::json(200, listAnswer({folderEntry()})));
    const auto view = shown();
    // Covers an empty name, one of blanks only, one of 256 characters, the two dot names and names
    // with a slash or a backslash.
    const QList<QString> names{u""_s,   u"  \n"_s, QString(256, u'a'), u"."_s,
                               u".."_s, u"a/b"_s,  u"a\\b"_s,          u"/"_s};
    // Both ways of entering a name go through saveName, so each bad name is tried for a new folder
    // and for a rename.
    for (const bool renaming : {false, true}) {
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString() + (renaming ? " (rename)" : " (new folder)"));
            if (renaming)
                view->startRename(view->entries().first());
            else
                view->startNewFolder();
            view->saveName(name);
            idle(*view);
            EXPECT_EQ(view->problem(), u"Enter a single file or folder name."_s);
            EXPECT_EQ(view->entries().size(), 1);
        }
    }
    // The single request is the first listing: a refused name causes neither a write nor a reload.
    EXPECT_EQ(vudi.requests().size(), 1);
}

TEST_F(LibraryViewTest, RenameTrashAndRestoreSendTheEntryAsListed)
{
    vudi.on("GET", library, FakeReply::json(200, listAnswer({folderEntry()})));
    vudi.on("PATCH", library + u"/"_s + folderId, FakeReply::json(200, folderEntry()));
    const auto view = shown(LibraryLocation{projectId, std::nullopt, false});
    const Record folder = view->entries().first();
    // The state that each write says it starts from: name, parent and deletion time just as the
    // listing gave them, with the nulls kept.
    const QJsonObject from{{u"name"_s, u"Plans"_s},
                           {u"parentId"_s, QJsonValue::Null},
                           {u"deletedAt"_s, QJsonValue::Null}};

    view->startRename(folder);
    // The spaces around the name are removed before it is sent, so the server gets "Roadmap".
    view->saveName(u" Roadmap "_s);
    idle(*view);
    // Reuses the record from before the rename, so the second write still says that it starts from
    // "Plans".
    view->moveToTrash(folder);
    idle(*view);
    const QList<FakeRequest> writes = vudi.requestsTo(library + u"/"_s + folderId);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].json(), (QJsonObject{{u"from"_s, from}, {u"name"_s, u"Roadmap"_s}}));
    EXPECT_EQ(writes[1].json(), (QJsonObject{{u"from"_s, from}, {u"trashed"_s, true}}));
    EXPECT_EQ(writes[0].query, (QMap<QString, QString>{{u"projectId"_s, projectId}}));
    // Each write reloads the folder.
    EXPECT_EQ(vudi.requestsTo(library).size(), 3);

    // The deletion time is what makes the entry belong in the trash. The same record is used below
    // to provoke a refusal.
    QJsonObject trashed = folderEntry();
    trashed.insert(u"deletedAt"_s, u"2024-01-05T10:00:00Z"_s);
    vudi.on("GET", library, FakeReply::json(200, listAnswer({trashed})));
    const auto trash = shown(LibraryLocation{projectId, std::nullopt, true});
    trash->restore(trash->entries().first());
    idle(*trash);
    EXPECT_EQ(vudi.requestsTo(library + u"/"_s + folderId).last().json().value(u"trashed"_s),
              QJsonValue(false));

    // A listing that no longer matches its place is refused before anything is sent.
    view->restore(Record(trashed));
    idle(*view);
    EXPECT_EQ(view->problem(), u"Refresh this folder and try again."_s);
    // Still three writes: the rename, the move to the trash and the restore. The refused restore
    // added none.
    EXPECT_EQ(vudi.requestsTo(library + u"/"_s + folderId).size(), 3);
}

TEST_F(LibraryViewTest, OneActionRunsAtATime)
{
    vudi.on("GET", library, FakeReply::json(200, listAnswer({folderEntry()})));
    // Holding the answer keeps the first action running while the others are tried.
    vudi.on("POST", library + u"/folders"_s, FakeReply::json(200, folderEntry()).held());
    const auto view = shown();
    view->startNewFolder();
    view->saveName(u"First"_s);
    // This save and the move to the trash come while the first save is running. They are dropped
    // without a request and without a problem.
    view->saveName(u"Second"_s);
    view->moveToTrash(view->entries().first());
    EXPECT_TRUE(view->busy());
    // The request has to reach the server before releaseAll, or there would be nothing to release.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    vudi.releaseAll();
    idle(*view);
    ASSERT_EQ(vudi.requestsTo(library + u"/folders"_s).size(), 1);
    EXPECT_EQ(vudi.requestsTo(library + u"/folders"_s).first().json(),
              (QJsonObject{{u"name"_s, u"First"_s}}));
    EXPECT_TRUE(vudi.requestsTo(library + u"/"_s + folderId).isEmpty());
    EXPECT_FALSE(view->problem());
}

TEST_F(LibraryViewTest, AnUploadIsVerifiedByItsAnswer)
{
    QTemporaryDir folder;
    uploadPath = folder.filePath(u"report.txt"_s);
    QFile file(uploadPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("report");
    file.close();
    vudi.on("GET", library, FakeReply::json(200, listAnswer({})));
    const auto view = shown(LibraryLocation{projectId, folderId, false});

    // A successful status is not enough: an answer without an entry is reported as a problem. The
    // second answer has one, and the upload then also clears the earlier problem.
    const QList<std::pair<QJsonObject, std::optional<QString>>> answers{
        {listAnswer({}), u"File upload could not be verified."_s},
        {listAnswer({fileEntry()}), std::nullopt},
    };
    for (const auto& [answer, problem] : answers) {
        vudi.on("POST", library + u"/upload"_s, FakeReply::json(200, answer));
        view->upload(uploadPath);
        idle(*view);
        EXPECT_EQ(view->problem(), problem);
    }
    const FakeRequest sent = vudi.requestsTo(library + u"/upload"_s).last();
    // The file goes into the open folder of the open project, so both ids are sent.
    EXPECT_EQ(sent.query,
              (QMap<QString, QString>{{u"projectId"_s, projectId}, {u"parentId"_s, folderId}}));
    EXPECT_TRUE(sent.body.contains("filename=\"report.txt\""));

    // An empty path starts nothing, so the view does not become busy.
    view->upload(QString());
    EXPECT_FALSE(view->busy());
}

TEST_F(LibraryViewTest, AnExportProposesTheLastPartOfTheName)
{
    QTemporaryDir folder;
    savePath = folder.filePath(u"saved.md"_s);
    vudi.on("GET", library, FakeReply::json(200, listAnswer({})));
    vudi.on("GET", library + u"/"_s + fileId + u"/download"_s, FakeReply{200, "hello"});
    const auto view = shown();
    // A name with slashes is cut down to its last part, so "drafts/2024/notes.md" gives
    // "notes.md". A name that is not a string gives "file".
    const QList<std::pair<QJsonValue, QString>> names{{u"drafts/2024/notes.md"_s, u"notes.md"_s},
                                                      {QJsonValue::Null, u"file"_s}};
    // Within the loop, proposed is the expected name and hides the fixture's list of the same
    // name.
    for (const auto& [name, proposed] : names) {
        QJsonObject entry = fileEntry();
        entry.insert(u"name"_s, name);
        view->exportCopy(Record(entry));
        idle(*view);
        ASSERT_TRUE(view->exported());
        EXPECT_EQ(view->exportName(), proposed);
        view->finishExport(savePath);
        // Finishing clears the download, so the next round cannot pass on the bytes of the last
        // one.
        EXPECT_FALSE(view->exported());
    }
    QFile saved(savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "hello");
    // The version comes from the entry's currentVersionId. No project is sent, since the view
    // shows the personal root.
    EXPECT_EQ(vudi.requestsTo(library + u"/"_s + fileId + u"/download"_s).first().query,
              (QMap<QString, QString>{{u"versionId"_s, versionTwo}}));
}

} // namespace LibraryViewTestLocal
