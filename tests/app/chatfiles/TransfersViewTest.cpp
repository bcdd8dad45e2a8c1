/*
 * Drives the files and transfers screen through browsing, previews, uploads, transfer requests,
 * saved copies and polling. The fixture's constructor fills two folders, and most tests then
 * script a reply, act on the view, wait until it is idle and compare its state with the requests
 * the server saw. Replies can be held back to catch the view in the middle of an action. Polling
 * runs on the fixture's clock, so time passes only when a test advances it, and a pass has to be
 * waiting on that clock before the advance can reach it.
 */
#include "tests/app/chatfiles/TransfersFixture.h"

#include <QCryptographicHash>
#include <QFile>

namespace TransfersViewTestLocal {

using namespace std::chrono_literals;

QJsonObject entry(const QString& name, const QString& type)
{
    return {{u"name"_s, name}, {u"type"_s, type}};
}

// A null state leaves the key out altogether, which is how a transfer without a state is built.
// The extra fields go in last and so replace the defaults.
QJsonObject transfer(const QString& state, const QJsonObject& extra = {})
{
    QJsonObject record{
        {u"id"_s, transferId}, {u"sourceChatId"_s, chatId}, {u"sourcePath"_s, u"reports/q3.csv"_s}};
    if (!state.isNull())
        record.insert(u"state"_s, state);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

class TransfersViewTest : public TransfersFixture
{
protected:
    // The root holds one entry of each type. A file of the same name lies in both folders, so
    // tests can tell the full path from the bare name.
    TransfersViewTest()
    {
        folders.insert(QString(), {entry(u"docs"_s, u"dir"_s), entry(u"r.txt"_s, u"file"_s),
                                   entry(u"link"_s, u"symlink"_s)});
        folders.insert(u"docs"_s, {entry(u"x"_s, u"dir"_s), entry(u"r.txt"_s, u"file"_s)});
    }

    // The next pass is timed only once the last one has ended: the clock moves after that.
    void advanceOnceTimed(std::chrono::milliseconds by)
    {
        // If polling has stopped no delay ever appears, and this wait fails instead of moving the
        // clock for nothing.
        ASSERT_TRUE(waitUntil([this] { return !clock.pendingDelays().isEmpty(); }));
        clock.advance(by);
    }

    // A missing name is recorded as a failure and gives an empty record, so the test carries on to
    // its next checks.
    Record entryNamed(const TransfersView& view, const QString& name) const
    {
        for (const Record& shownEntry : view.entries())
            if (shownEntry.text(u"name"_s) == name)
                return shownEntry;
        ADD_FAILURE() << "no entry " << name.toStdString();
        return {};
    }
};

TEST_F(TransfersViewTest, BrowsingReadsTransfersThenTargetsThenTheFolder)
{
    // Only the third target may remain: the first is the chat itself and the second has no id to
    // send to.
    vudi.on("GET", u"/api/file-transfer-targets"_s, FakeReply::json(200, object(R"({"targets": [
                {"chatId": "0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10", "title": "Itself"},
                {"title": "No id"},
                {"chatId": "5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "title": "Docs",
                 "location": "Studio"}]})")));
    const auto view = shown();
    EXPECT_EQ(sent(), QStringList({u"GET "_s + chatPath() + u"/file-transfers"_s,
                                   u"GET /api/file-transfer-targets"_s,
                                   u"GET "_s + chatPath() + u"/handoff-files"_s}));
    const FakeRequest listing = vudi.requests().last();
    // The path is sent for the root too, as an empty value. The value alone could not tell that
    // from a parameter left out.
    EXPECT_TRUE(listing.query.contains(u"path"_s));
    EXPECT_EQ(listing.query.value(u"path"_s), QString());
    ASSERT_EQ(view->targets().size(), 1);
    EXPECT_EQ(TransfersView::targetLabel(view->targets().first()), u"Docs \u00B7 Studio"_s);
    EXPECT_EQ(view->entries().size(), 3);
    EXPECT_EQ(view->header(), u"Workspace /"_s);
}

// Calls made during a read are dropped, not queued: after the release the list has been read once,
// not three times.
TEST_F(TransfersViewTest, ACallWhileBusyIsDropped)
{
    vudi.on("GET", chatPath() + u"/file-transfers"_s,
            FakeReply::json(200, QJsonObject{{u"transfers"_s, list({})}}).held());
    // Built by hand because shown() waits for idle, which can't come while the reply is held.
    TransfersView view(request(agentChat()));
    view.appear();
    view.refresh();
    view.refresh();
    ASSERT_TRUE(waitUntil([this] { return vudi.heldCount() == 1; }));
    vudi.releaseAll();
    idle(view);
    EXPECT_EQ(vudi.requestsTo(chatPath() + u"/file-transfers"_s).size(), 1);
}

// The second of the three reads fails, so the folder is never asked for. The refusal shows on the
// screen and also reaches the workspace, which counts one expiry.
TEST_F(TransfersViewTest, AFailureShowsAndReachesTheWorkspace)
{
    vudi.on("GET", u"/api/file-transfer-targets"_s,
            FakeReply::error(401, u"Sign in again."_s, u"unauthorized"_s));
    const auto view = shown();
    EXPECT_EQ(view->problem(), u"Sign in again."_s);
    EXPECT_EQ(expiries, 1);
    EXPECT_FALSE(view->busy());
    EXPECT_TRUE(vudi.requestsTo(chatPath() + u"/handoff-files"_s).isEmpty());
}

// Empty parts don't count: "a//b/" has the parts a and b, so its parent is "a". The root is its
// own parent.
TEST_F(TransfersViewTest, UpGoesToTheParentFolder)
{
    const std::pair<QString, QString> cases[] = {
        {u"a/b/c"_s, u"a/b"_s}, {u"a"_s, QString()}, {u"a//b/"_s, u"a"_s}, {QString(), QString()}};
    for (const auto& [from, to] : cases)
        EXPECT_EQ(TransfersView::parent(from), to) << from.toStdString();
}

TEST_F(TransfersViewTest, FoldersOpenAndFilesAreSelected)
{
    const auto view = shown();
    // A symlink is neither opened nor selected.
    view->open(entryNamed(*view, u"link"_s));
    EXPECT_TRUE(view->file().isEmpty());
    view->open(entryNamed(*view, u"r.txt"_s));
    EXPECT_EQ(view->file(), u"r.txt"_s);
    // The proposed destination is "inputs/" plus the bare file name, so docs/r.txt further down
    // gives the same path as r.txt.
    EXPECT_EQ(view->destination(), u"inputs/r.txt"_s);
    view->open(entryNamed(*view, u"docs"_s));
    idle(*view);
    EXPECT_EQ(view->directory(), u"docs"_s);
    EXPECT_EQ(view->header(), u"Workspace /docs"_s);
    EXPECT_TRUE(view->file().isEmpty());
    EXPECT_EQ(view->pathOf(entryNamed(*view, u"x"_s)), u"docs/x"_s);

    // Selecting a file clears the target chosen before it.
    view->setTarget(otherChat);
    view->open(entryNamed(*view, u"r.txt"_s));
    EXPECT_EQ(view->file(), u"docs/r.txt"_s);
    EXPECT_EQ(view->destination(), u"inputs/r.txt"_s);
    EXPECT_TRUE(view->target().isEmpty());
    // A refresh keeps the selection, while changing folder in either direction drops it.
    view->refresh();
    idle(*view);
    EXPECT_EQ(view->file(), u"docs/r.txt"_s);
    view->up();
    idle(*view);
    EXPECT_TRUE(view->directory().isEmpty());
    EXPECT_TRUE(view->file().isEmpty());
}

// The binary flag wins over any content, missing content reads as an empty file, and a cut text
// gets its note on a line of its own.
TEST_F(TransfersViewTest, ThePreviewShowsTextInWords)
{
    struct Case
    {
        const char* name;
        const char* answer;
        QString preview;
    };
    const Case cases[] = {
        {"text", R"({"content": "a,b"})", u"a,b"_s},
        {"binary", R"({"binary": true, "content": "PK"})", u"Binary file"_s},
        {"empty", R"({})", u"Empty file"_s},
        {"truncated", R"({"content": "a", "truncated": true})", u"a\n\u2026 Preview truncated"_s},
    };
    const auto view = shown();
    view->open(entryNamed(*view, u"r.txt"_s));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Scripting the route again replaces the reply of the previous case.
        vudi.on("GET", chatPath() + u"/files/content"_s, FakeReply::json(200, object(test.answer)));
        view->showPreview();
        idle(*view);
        EXPECT_EQ(view->preview(), test.preview);
        EXPECT_EQ(vudi.requestsTo(chatPath() + u"/files/content"_s).last().query.value(u"path"_s),
                  u"r.txt"_s);
    }
}

TEST_F(TransfersViewTest, APreviewOfAFileNoLongerSelectedIsDropped)
{
    const auto view = shown();
    view->open(entryNamed(*view, u"r.txt"_s));
    vudi.on("GET", chatPath() + u"/files/content"_s,
            FakeReply::json(200, object(R"({"content": "late"})")).held());
    view->showPreview();
    // The request has to be out before the file is deselected, or there would be no late reply to
    // drop.
    ASSERT_TRUE(waitUntil([this] { return vudi.heldCount() == 1; }));
    view->deselect();
    vudi.releaseAll();
    idle(*view);
    EXPECT_FALSE(view->preview());
}

// After the POST only the shown folder is read again, not the transfers or the targets.
TEST_F(TransfersViewTest, AnUploadGoesIntoTheShownFolderAndListsItAgain)
{
    QTemporaryDir local;
    upload = local.filePath(u"notes.md"_s);
    QFile file(upload);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# Notes\n");
    // Closing writes out the buffered bytes before the view reads the file.
    file.close();
    vudi.on("POST", chatPath() + u"/files/upload"_s,
            FakeReply::json(200, object(R"({"files": [{"size": 8}]})")));
    const auto view = shown();
    view->open(entryNamed(*view, u"docs"_s));
    idle(*view);
    // Requests made so far are counted here so that the comparison sees just those the upload
    // caused.
    const int before = int(vudi.requests().size());
    view->upload(upload);
    idle(*view);
    EXPECT_FALSE(view->problem());
    EXPECT_EQ(sent().mid(before), QStringList({u"POST "_s + chatPath() + u"/files/upload"_s,
                                               u"GET "_s + chatPath() + u"/handoff-files"_s}));
    const FakeRequest posted = vudi.requestsTo(chatPath() + u"/files/upload"_s).first();
    EXPECT_EQ(posted.query.value(u"path"_s), u"docs"_s);
    EXPECT_TRUE(posted.body.contains("# Notes\n"));
    EXPECT_TRUE(posted.body.contains("notes.md"));
}

TEST_F(TransfersViewTest, AFileOver32MiBIsNotSent)
{
    QTemporaryDir local;
    const QString large = local.filePath(u"large.bin"_s);
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit: 32 times 1,048,576 is 33,554,432.
    ASSERT_TRUE(file.resize(33'554'433));
    file.close();
    const auto view = shown();
    view->upload(large);
    idle(*view);
    EXPECT_EQ(view->problem(), u"Select one file up to 32 MB."_s);
    EXPECT_TRUE(vudi.requestsTo(chatPath() + u"/files/upload"_s).isEmpty());
}

// The key belongs to what would be sent: it stays the same while a failed request is tried again,
// and changes with the target, the destination, a new selection or a success.
TEST_F(TransfersViewTest, TheRequestKeyFollowsWhatWouldBeSent)
{
    vudi.on("POST", u"/api/file-transfers"_s,
            FakeReply::error(503, u"Transfers are paused."_s, u"unavailable"_s));
    const auto view = shown();
    view->open(entryNamed(*view, u"r.txt"_s));
    QString key = view->key();
    view->requestTransfer();
    idle(*view);
    view->requestTransfer();
    idle(*view);
    const QList<FakeRequest> tries = vudi.requestsTo(u"/api/file-transfers"_s);
    ASSERT_EQ(tries.size(), 2);
    // With no target chosen the body has neither a destination chat nor a destination path.
    // Comparing it whole proves that.
    EXPECT_EQ(tries[0].json(), QJsonObject({{u"sourceChatId"_s, chatId},
                                            {u"sourcePath"_s, u"r.txt"_s},
                                            {u"requestKey"_s, key}}));
    EXPECT_EQ(tries[1].json().value(u"requestKey"_s).toString(), key);
    EXPECT_EQ(view->problem(), u"Transfers are paused."_s);
    EXPECT_EQ(view->file(), u"r.txt"_s);

    view->setTarget(otherChat);
    EXPECT_NE(view->key(), key);
    key = view->key();
    view->setDestination(u"inputs/r2.txt"_s);
    EXPECT_NE(view->key(), key);
    key = view->key();
    // Even choosing the same file again gives a new key. It also resets the target and the
    // destination.
    view->open(entryNamed(*view, u"r.txt"_s));
    EXPECT_NE(view->key(), key);

    vudi.on("POST", u"/api/file-transfers"_s, FakeReply::json(200, QJsonObject{}));
    // The target has to be set again after the new selection. The path sent below is therefore the
    // proposed inputs/r.txt, not the r2.txt typed earlier.
    view->setTarget(otherChat);
    key = view->key();
    view->requestTransfer();
    idle(*view);
    const FakeRequest accepted = vudi.requestsTo(u"/api/file-transfers"_s).last();
    EXPECT_EQ(accepted.json().value(u"destinationChatId"_s).toString(), otherChat);
    EXPECT_EQ(accepted.json().value(u"destinationPath"_s).toString(), u"inputs/r.txt"_s);
    EXPECT_EQ(accepted.json().value(u"requestKey"_s).toString(), key);
    EXPECT_NE(view->key(), key);
    // Success drops the selection, whereas the failure above kept it for another try.
    EXPECT_TRUE(view->file().isEmpty());
    EXPECT_EQ(sent().last(), u"GET "_s + chatPath() + u"/file-transfers"_s);
}

// Covers a step to the parent, an absolute path, a trailing slash, an empty part, a backslash, a
// single dot part and an empty path. Each is refused before anything is sent.
TEST_F(TransfersViewTest, ADestinationPathMustStayInsideTheWorkspace)
{
    const auto view = shown();
    view->open(entryNamed(*view, u"r.txt"_s));
    view->setTarget(otherChat);
    for (const QString& path :
         {u"../x"_s, u"/x"_s, u"x/"_s, u"a//b"_s, u"a\\b"_s, u"a/./b"_s, QString()}) {
        SCOPED_TRACE(path.toStdString());
        view->setDestination(path);
        view->requestTransfer();
        idle(*view);
        EXPECT_EQ(view->problem(),
                  u"Select a different session and a relative destination path."_s);
    }
    EXPECT_TRUE(vudi.requestsTo(u"/api/file-transfers"_s).isEmpty());
}

// Approval is offered in one state only. Saving needs a completed transfer with no destination
// chat, and a transfer without a state can still be cancelled.
TEST_F(TransfersViewTest, EachStateOffersItsOwnActions)
{
    struct Case
    {
        QString state;
        QString destination;
        QString words;
        bool approve;
        bool cancel;
        bool save;
    };
    const Case cases[] = {
        {u"awaiting_approval"_s, otherChat, u"Awaiting Approval"_s, true, true, false},
        {u"completed"_s, QString(), u"Completed"_s, false, false, true},
        {u"completed"_s, otherChat, u"Completed"_s, false, false, false},
        {u"copying"_s, QString(), u"Copying"_s, false, true, false},
        {QString(), QString(), QString(), false, true, false},
        {u"expired"_s, QString(), u"Expired"_s, false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.state.toStdString());
        // The destination key is present in each case; an empty text counts as no destination.
        const Record row(transfer(test.state, {{u"destinationChatId"_s, test.destination}}));
        EXPECT_EQ(TransfersView::stateText(row), test.words);
        EXPECT_EQ(TransfersView::awaitsApproval(row), test.approve);
        EXPECT_EQ(TransfersView::cancellable(row), test.cancel);
        EXPECT_EQ(TransfersView::savable(row), test.save);
    }
}

// Tries each source of a name: the chat's own title, a target's last message when it has no title,
// "New chat" for a listed chat with neither, and the bare id when nothing is known.
TEST_F(TransfersViewTest, ChatsAreNamedByWhatIsKnownOfThem)
{
    vudi.on("GET", u"/api/file-transfer-targets"_s,
            FakeReply::json(200,
                            QJsonObject{{u"targets"_s, list({{{u"chatId"_s, otherChat},
                                                              {u"lastMessage"_s, u"Hello"_s}}})}}));
    PartWrites::setChats(*workspace, {Record(QJsonObject{{u"id"_s, u"c9"_s}})});
    const auto view = shown();
    EXPECT_EQ(view->name(chatId), u"Build"_s);
    // The target has no location, so the label ends after the separator.
    EXPECT_EQ(view->name(otherChat), u"Hello \u00B7 "_s);
    EXPECT_EQ(view->name(u"c9"_s), u"New chat"_s);
    EXPECT_EQ(view->name(u"c404"_s), u"c404"_s);
}

// The digest is compared as text, so the same value in upper case is refused. The size is checked
// as well: the eight bytes served fail against a stated 9.
TEST_F(TransfersViewTest, ASavedCopyIsCheckedByItsDigestAsText)
{
    const QByteArray bytes("a,b\n1,2\n");
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    vudi.on("GET", u"/api/file-transfers/"_s + transferId + u"/download"_s,
            FakeReply::json(200, bytes));
    QTemporaryDir local;
    struct Case
    {
        const char* name;
        QString sha;
        qint64 size;
        std::optional<QString> refusal;
    };
    const Case cases[] = {
        {"lower case", digest, 8, std::nullopt},
        {"upper case", digest.toUpper(), 8, u"The file checksum did not match."_s},
        {"another digest", QString(64, u'0'), 8, u"The file checksum did not match."_s},
        {"a short digest", digest.left(63), 8, u"The file checksum did not match."_s},
        {"another size", digest, 9, u"File size does not match the snapshot."_s},
        {"over 32 MiB", digest, 33'554'433, u"Choose a completed export up to 32 MB."_s},
    };
    const auto view = shown();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        savePath = local.filePath(QString::fromLatin1(test.name));
        proposed.clear();
        view->saveCopy(
            Record(transfer(u"completed"_s, {{u"sha256"_s, test.sha}, {u"size"_s, test.size}})));
        idle(*view);
        EXPECT_EQ(view->problem(), test.refusal);
        // A refused copy leaves nothing to export, so the rest of the loop applies only to the
        // accepted case.
        EXPECT_EQ(view->exported().has_value(), !test.refusal);
        if (!view->exported())
            continue;
        // The name is the last part of the transfer's source path, reports/q3.csv.
        EXPECT_EQ(view->exportName(), u"q3.csv"_s);
        view->finishExport(savePath);
        // Finishing the export lets go of the held bytes, so they can be written only once.
        EXPECT_FALSE(view->exported());
        QFile saved(savePath);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), bytes);
    }
}

// A transfer without a state counts as in flight, so the screen starts polling by itself.
TEST_F(TransfersViewTest, ATransferInFlightIsReadAgainEveryThreeSeconds)
{
    answerTransfers({transfer(QString())});
    const auto view = shown();
    EXPECT_TRUE(view->polling());
    const auto reads = [this] {
        return vudi.requestsTo(chatPath() + u"/file-transfers"_s).size();
    };
    EXPECT_EQ(reads(), 1);
    advanceOnceTimed(2999ms);
    // Gives a read that came too early the chance to show up before the count is checked at 2,999
    // ms.
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return reads() == 2; }));

    // Once nothing is in flight the reading stops.
    answerTransfers({transfer(u"awaiting_approval"_s)});
    advanceOnceTimed(3s);
    ASSERT_TRUE(waitUntil([&] { return reads() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return !view->polling(); }));
    // Ten intervals pass without a read, and no delay is left waiting on the clock.
    clock.advance(30s);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(), 3);
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
}

TEST_F(TransfersViewTest, APassIsSkippedWhileBusyAndALateListIsDropped)
{
    answerTransfers({transfer(u"copying"_s)});
    const auto view = shown();
    const auto reads = [this] {
        return vudi.requestsTo(chatPath() + u"/file-transfers"_s).size();
    };
    // While an action runs, a pass reads nothing.
    vudi.on("GET", u"/api/file-transfer-targets"_s,
            FakeReply::json(200, QJsonObject{{u"targets"_s, list({})}}).held());
    view->refresh();
    ASSERT_TRUE(waitUntil([this] { return vudi.heldCount() == 1; }));
    // The refresh reads the transfers before the targets it is now held at, so its own read is
    // already in this count.
    const auto before = reads();
    clock.advance(3s);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(), before);
    vudi.releaseAll();
    idle(*view);

    // A polled answer that comes back after an action started is dropped.
    vudi.on("GET", chatPath() + u"/file-transfers"_s,
            FakeReply::json(200, QJsonObject{{u"transfers"_s, list({})}}).held());
    clock.advance(3s);
    ASSERT_TRUE(waitUntil([this] { return vudi.heldCount() == 1; }));
    view->open(entryNamed(*view, u"r.txt"_s));
    vudi.on("GET", chatPath() + u"/files/content"_s,
            FakeReply::json(200, object(R"({"content": "x"})")).held());
    // This held preview keeps the view busy while the polled list is still on its way.
    view->showPreview();
    ASSERT_TRUE(waitUntil([this] { return vudi.heldCount() == 2; }));
    // The list is released first, so it comes back while the preview is still running.
    vudi.release(chatPath() + u"/file-transfers"_s);
    vudi.releaseAll();
    idle(*view);
    // A dropped list leaves no sign to wait for, so the event loop is run several times to let a
    // wrongly kept one arrive.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
    // The held reply was an empty list; taking it over would leave no transfers.
    EXPECT_EQ(view->transfers().size(), 1);
}

TEST_F(TransfersViewTest, AFailedPassStopsTheReadingUntilTheScreenIsShownAgain)
{
    answerTransfers({transfer(u"copying"_s)});
    const auto view = shown();
    // Scripted after the view is shown, so the first read succeeds and polling is under way before
    // a pass fails.
    vudi.on("GET", chatPath() + u"/file-transfers"_s,
            FakeReply::error(500, u"Transfers are unavailable."_s, u"internal"_s));
    const auto reads = [this] {
        return vudi.requestsTo(chatPath() + u"/file-transfers"_s).size();
    };
    advanceOnceTimed(3s);
    ASSERT_TRUE(waitUntil([&] { return view->problem().has_value(); }));
    EXPECT_EQ(view->problem(), u"Transfers are unavailable."_s);
    // A failed pass stays on the screen: unlike the failed action above, it counts no expiry and
    // raises no alert in the workspace.
    EXPECT_EQ(expiries, 0);
    EXPECT_FALSE(workspace->alerts().error());
    const auto failed = reads();
    // Long enough for ten more passes, so an unchanged count shows that the failure ended the
    // polling.
    clock.advance(30s);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(), failed);

    answerTransfers({transfer(u"copying"_s)});
    // Appearing again is what starts the reading anew; a working reply alone would not.
    view->appear();
    advanceOnceTimed(3s);
    ASSERT_TRUE(waitUntil([&] { return reads() == failed + 1; }));
}

} // namespace TransfersViewTestLocal
