/*
 * Checks how a sync brings the locally registered folders in line with the list Vudi returns. A
 * table of cases stores a local state, lets the fake server answer one list, runs the sync and
 * compares the requests sent, the folders kept and the denials left. Further tests cover lists
 * that fail or hold no array, sync errors carried through a sync, a forget that is asked again,
 * and operations that overlap. The steps keep one order: open() stores the state, the replies are
 * set on vudi, the operation is started, and finish() must return before the outcome is read.
 */
#include "tests/host/voda/folders/FolderFixture.h"

#include <QCoreApplication>

namespace {

using Denials = QMap<QString, HostState::Denial>;

const QString w1 = QStringLiteral("w-1");
const QString w2 = QStringLiteral("w-2");

// A folder cut down to its id and its two grants, so that a row stays short; folders() turns it
// into a full record.
struct Local
{
    const char* id;
    bool app;
    bool tavro;
};

class FolderSyncTest : public FolderFixture
{
protected:
    // Lets each DELETE and PATCH succeed by default, so a test only sets the answers that differ;
    // a later on() for the same request replaces the one made here. w-5 is included for the row in
    // which only Vudi has the folder.
    void SetUp() override
    {
        for (const char* id : {"w-1", "w-2", "w-5"}) {
            vudi.on("DELETE", recordPath(QLatin1String(id)), FakeReply::json(200, R"({})"));
            vudi.on("PATCH", recordPath(QLatin1String(id)), FakeReply::json(200, R"({})"));
        }
    }

    // Keeps the order of the input, which counts because the stored folders are later compared as
    // a list.
    QList<HostState::Folder> folders(const QList<Local>& locals) const
    {
        QList<HostState::Folder> made;
        for (const Local& local : locals)
            made.append(folder(QLatin1String(local.id), local.app, local.tavro));
        return made;
    }

    // Only starts the sync. The caller has to run finish() on the returned handle before it reads
    // the error or the state.
    std::shared_ptr<Running<void>> sync() { return start(registered->sync()); }
};

// One reconciliation: what is asked of Vudi and what is left here.
struct Reconcile
{
    const char* name;
    QList<Local> local;
    // Denials stored before the sync, by folder id. The three numbers belong to appControl,
    // tavroDelegation and the forget, in that order; an empty one means nothing is pending there.
    // A forget fills all three, as in {3, 3, 3}.
    Denials pending;
    QByteArray list;
    // Replaces the answer of one request, as "METHOD id".
    std::optional<std::pair<const char*, int>> answer;
    // After the list request, in order.
    QStringList calls;
    // The bodies of the PATCH requests alone, in the order they were sent.
    QList<QJsonObject> patches;
    // The folders that remain, in order, with the grants they must then have.
    QList<Local> after;
    // Denials that must survive the sync, both in the registry and in its state.
    Denials left;
};

// GoogleTest picks this up by argument type and shows the row's name when a case fails; without it
// the struct would be printed as raw bytes.
void PrintTo(const Reconcile& row, std::ostream* out)
{
    *out << row.name;
}

class FolderReconcileTest : public FolderSyncTest, public testing::WithParamInterface<Reconcile>
{};

// Holds only the grant that is withdrawn. The bodies are compared as whole objects, so a request
// that also named tavroDelegation would fail the row.
const QJsonObject appOff{{QStringLiteral("appControl"), false}};
const QJsonObject bothOff{{QStringLiteral("appControl"), false},
                          {QStringLiteral("tavroDelegation"), false}};

// Off on either side wins. With w-1 at {false, true} here and both on at Vudi, a PATCH turns
// appControl off there; with both on here and appControl off at Vudi, the local grant goes off and
// nothing is sent. A pending number counts as off here. Folders missing from the list are dropped
// together with their denials, and ids unknown here are not added. A pending forget sends DELETE
// if Vudi lists the folder; 404 counts as done, while after 500 the folder stays and a PATCH turns
// both grants off instead.
INSTANTIATE_TEST_SUITE_P(
    Lists, FolderReconcileTest,
    testing::Values(
        Reconcile{"vudi_lacks_a_folder",
                  {{"w-1", true, true}, {"w-2", true, true}},
                  {{w2, {3, {}, {}}}},
                  R"({"workspaces":[{"id":"w-1","appControl":true,"tavroDelegation":true}]})",
                  {},
                  {},
                  {},
                  {{"w-1", true, true}},
                  {}},
        Reconcile{"unknown_here",
                  {{"w-1", true, true}},
                  {},
                  R"({"workspaces":[{"id":"w-1","appControl":true,"tavroDelegation":true},
                                    {"id":"w-9","appControl":true}]})",
                  {},
                  {},
                  {},
                  {{"w-1", true, true}},
                  {}},
        Reconcile{"off_here_on_at_vudi",
                  {{"w-1", false, true}},
                  {},
                  R"({"workspaces":[{"id":"w-1","appControl":true,"tavroDelegation":true}]})",
                  {},
                  {QStringLiteral("PATCH /api/voda/device/workspaces/w-1")},
                  {appOff},
                  {{"w-1", false, true}},
                  {}},
        Reconcile{"on_here_off_at_vudi",
                  {{"w-1", true, true}},
                  {},
                  R"({"workspaces":[{"id":"w-1","appControl":false,"tavroDelegation":true}]})",
                  {},
                  {},
                  {},
                  {{"w-1", false, true}},
                  {}},
        Reconcile{"withdrawal_not_confirmed_yet",
                  {{"w-1", true, true}},
                  {{w1, {3, {}, {}}}},
                  R"({"workspaces":[{"id":"w-1","appControl":true,"tavroDelegation":true}]})",
                  {},
                  {QStringLiteral("PATCH /api/voda/device/workspaces/w-1")},
                  {appOff},
                  {{"w-1", true, true}},
                  {{w1, {3, {}, {}}}}},
        Reconcile{"both_off_in_one_request",
                  {{"w-1", false, false}},
                  {},
                  R"({"workspaces":[{"id":"w-1","appControl":true,"tavroDelegation":true}]})",
                  {},
                  {QStringLiteral("PATCH /api/voda/device/workspaces/w-1")},
                  {bothOff},
                  {{"w-1", false, false}},
                  {}},
        Reconcile{"forget_confirmed",
                  {{"w-1", true, true}, {"w-2", true, true}},
                  {{w1, {3, 3, 3}}},
                  R"({"workspaces":[{"id":"w-1","appControl":true,"tavroDelegation":true},
                                    {"id":"w-2","appControl":true,"tavroDelegation":true}]})",
                  {},
                  {QStringLiteral("DELETE /api/voda/device/workspaces/w-1")},
                  {},
                  {{"w-2", true, true}},
                  {}},
        Reconcile{"forget_already_gone_at_vudi",
                  {{"w-1", true, true}},
                  {{w1, {3, 3, 3}}},
                  R"({"workspaces":[{"id":"w-1","appControl":true,"tavroDelegation":true}]})",
                  std::pair("DELETE w-1", 404),
                  {QStringLiteral("DELETE /api/voda/device/workspaces/w-1")},
                  {},
                  {},
                  {}},
        Reconcile{"forget_refused",
                  {{"w-1", true, true}},
                  {{w1, {3, 3, 3}}},
                  R"({"workspaces":[{"id":"w-1","appControl":true,"tavroDelegation":true}]})",
                  std::pair("DELETE w-1", 500),
                  {QStringLiteral("DELETE /api/voda/device/workspaces/w-1"),
                   QStringLiteral("PATCH /api/voda/device/workspaces/w-1")},
                  {bothOff},
                  {{"w-1", true, true}},
                  {{w1, {3, 3, 3}}}},
        Reconcile{"forget_of_a_folder_vudi_lacks",
                  {{"w-1", true, true}, {"w-2", true, true}},
                  {{w1, {3, 3, 3}}},
                  R"({"workspaces":[{"id":"w-2","appControl":true,"tavroDelegation":true}]})",
                  {},
                  {},
                  {},
                  {{"w-2", true, true}},
                  {}},
        Reconcile{"forget_of_a_folder_only_vudi_has",
                  {{"w-1", true, true}},
                  {{QStringLiteral("w-5"), {2, 2, 2}}},
                  R"({"workspaces":[{"id":"w-1","appControl":true,"tavroDelegation":true},
                                    {"id":"w-5"}]})",
                  {},
                  {QStringLiteral("DELETE /api/voda/device/workspaces/w-5")},
                  {},
                  {{"w-1", true, true}},
                  {}},
        Reconcile{"empty_list",
                  {{"w-1", true, true}, {"w-2", false, false}},
                  {{w2, {1, 1, {}}}},
                  R"({"workspaces":[]})",
                  {},
                  {},
                  {},
                  {},
                  {}},
        Reconcile{"elements_that_are_no_records",
                  {{"w-1", true, true}, {"w-2", true, true}},
                  {},
                  R"({"workspaces":[5,"w-2",null,{"id":2},{"name":"w-2"},
                                    {"id":"w-1","appControl":true,"tavroDelegation":true}]})",
                  {},
                  {},
                  {},
                  {{"w-1", true, true}},
                  {}},
        Reconcile{"later_duplicate_wins",
                  {{"w-1", true, true}},
                  {},
                  R"({"workspaces":[{"id":"w-1","appControl":true,"tavroDelegation":true},
                                    {"id":"w-1","appControl":false,"tavroDelegation":true}]})",
                  {},
                  {},
                  {},
                  {{"w-1", false, true}},
                  {}},
        Reconcile{"grants_that_are_not_booleans",
                  {{"w-1", true, true}},
                  {},
                  R"({"workspaces":[{"id":"w-1","appControl":"true","tavroDelegation":1}]})",
                  {},
                  {},
                  {},
                  {{"w-1", false, false}},
                  {}}));

// Runs one row from stored state to outcome. In "withdrawal_not_confirmed_yet" the PATCH succeeds,
// yet the folder keeps {true, true} and the denial keeps its 3: a sync sends the withdrawal but
// leaves the number that holds the grant off here.
TEST_P(FolderReconcileTest, FollowsVudisList)
{
    const Reconcile& row = GetParam();
    const QList<HostState::Folder> local = folders(row.local);
    // No pending denials are handed over as an absent map, the same form the registry uses when
    // nothing is pending.
    open(holding(local, row.pending.isEmpty() ? std::nullopt : std::optional(row.pending)));
    vudi.on("GET", listPath(), FakeReply::json(200, row.list));
    if (row.answer) {
        // "DELETE w-1" splits into the method and the folder id. This reply is set after SetUp()
        // ran, so it takes the place of the default 200 for that one request.
        const QStringList call = QString::fromLatin1(row.answer->first).split(QLatin1Char(' '));
        vudi.on(call.at(0).toLatin1(), recordPath(call.at(1)),
                FakeReply::error(row.answer->second, QStringLiteral("Vudi said no."),
                                 QStringLiteral("refused")));
    }

    const auto running = sync();
    ASSERT_TRUE(running->finish());

    // A refused DELETE or PATCH does not fail the sync as a whole: "forget_refused" has to end
    // without an error too.
    EXPECT_FALSE(running->error) << qPrintable(hostErrorOf(*running).message());
    // The list request comes first and is sent once; the row's calls must follow in exactly this
    // order, such as DELETE before PATCH in "forget_refused".
    EXPECT_EQ(folderCalls(), QStringList{QStringLiteral("GET ") + listPath()} + row.calls);
    QList<QJsonObject> patches;
    for (const FakeRequest& request : vudi.requests())
        if (request.method == "PATCH")
            patches.append(request.json());
    EXPECT_EQ(patches, row.patches);
    // Built from the folders as they were registered, with only the two grants replaced, so a sync
    // that altered another field of a kept folder would fail the comparison.
    QList<HostState::Folder> expected;
    for (const Local& after : row.after) {
        const auto same = std::find_if(local.cbegin(), local.cend(), [&](const auto& folder) {
            return folder.id == QLatin1String(after.id);
        });
        // Guards the dereference below. An id in the row's outcome that was not registered at the
        // start is a mistake in the row, as no row expects a sync to add a folder.
        ASSERT_NE(same, local.cend());
        HostState::Folder kept = *same;
        kept.appControl = after.app;
        kept.tavroDelegation = after.tavro;
        expected.append(kept);
    }
    EXPECT_EQ(state().folders, expected);
    EXPECT_EQ(registered->denials(), row.left);
    EXPECT_EQ(awaitTask(registered->flush()), std::nullopt);
    // An absent map and an empty one count as equal here; the flush before it shows that the last
    // write did not fail.
    EXPECT_EQ(state().denied.value_or(Denials()), row.left);
    // The sync errors are published even by a sync that found nothing to change.
    EXPECT_FALSE(host->published.isEmpty());
}

// An answer without a list of folders changes nothing: taken as empty, it would drop them all.
struct NoList
{
    const char* name;
    QByteArray body;
};

void PrintTo(const NoList& row, std::ostream* out)
{
    *out << row.name;
}

class FolderSyncNoListTest : public FolderSyncTest, public testing::WithParamInterface<NoList>
{};

// None of these bodies has an array under "workspaces". An empty array is different: it is a valid
// list, and the row "empty_list" shows that it does remove the folders.
INSTANTIATE_TEST_SUITE_P(Answers, FolderSyncNoListTest,
                         testing::Values(NoList{"missing", R"({})"},
                                         NoList{"null", R"({"workspaces":null})"},
                                         NoList{"object", R"({"workspaces":{"id":"w-2"}})"},
                                         NoList{"text", R"({"workspaces":"w-1"})"},
                                         NoList{"top_level_array", R"([{"id":"w-1"}])"},
                                         NoList{"not_json", "<html>"}));

TEST_P(FolderSyncNoListTest, IsABadResponse)
{
    const QList<HostState::Folder> local = folders({{"w-1", true, true}, {"w-2", false, true}});
    // With a usable list that names w-1, this pending forget would send a DELETE. That none is
    // sent shows the sync stops before it acts on anything pending.
    const Denials pending{{w1, {4, 4, 4}}};
    open(holding(local, pending));
    vudi.on("GET", listPath(), FakeReply::json(200, GetParam().body));

    const auto running = sync();
    ASSERT_TRUE(running->finish());

    EXPECT_EQ(hostErrorOf(*running).code(), QStringLiteral("bad_response"));
    EXPECT_EQ(folderCalls(), QStringList{QStringLiteral("GET ") + listPath()});
    EXPECT_EQ(state().folders, local);
    EXPECT_EQ(registered->denials(), pending);
}

TEST_F(FolderSyncTest, AFailedListChangesNothing)
{
    // Off here and with a denial pending, so a list with the grant on would call for a PATCH. The
    // single request counted below shows that the failure ends the sync first.
    const QList<HostState::Folder> local = folders({{"w-1", false, true}});
    open(holding(local, Denials{{w1, {1, {}, {}}}}));
    vudi.on("GET", listPath(), broken());

    const auto running = sync();
    ASSERT_TRUE(running->finish());

    // The failure of the list request is passed on with its own code, message and status, not
    // wrapped as a sync failure.
    EXPECT_EQ(hostErrorOf(*running),
              HostError(QStringLiteral("internal"), QStringLiteral("Vudi broke."), 500));
    EXPECT_EQ(folderCalls().size(), 1);
    EXPECT_EQ(state().folders, local);
    EXPECT_EQ(registered->denials().size(), 1);
}

TEST_F(FolderSyncTest, AFailedTurnOffKeepsItsSyncErrorWhileAnotherFolderSettles)
{
    open(holding(folders({{"w-1", true, true}, {"w-2", true, true}})));
    vudi.on("PATCH", recordPath(w1), broken());
    vudi.on("PATCH", recordPath(w2), broken());
    // Both turn-offs fail, so each folder gets a sync error and a pending number: 1 for the
    // appControl of w-1, then 2 for the tavroDelegation of w-2.
    ASSERT_TRUE(start(registered->setGrants(w1, false, {}))->finish());
    ASSERT_TRUE(start(registered->setGrants(w2, {}, false))->finish());
    const QString w1Error = registered->syncErrors().value(w1);
    ASSERT_FALSE(w1Error.isEmpty());
    ASSERT_TRUE(registered->syncErrors().contains(w2));

    // From here only w-2 can be settled; the PATCH for w-1 still gets the broken answer.
    vudi.on("PATCH", recordPath(w2), FakeReply::json(200, R"({})"));
    vudi.on("GET", listPath(), FakeReply::json(200, R"({"workspaces":[
                {"id":"w-1","appControl":true,"tavroDelegation":true},
                {"id":"w-2","appControl":true,"tavroDelegation":true}]})"));
    const auto running = sync();
    ASSERT_TRUE(running->finish());

    EXPECT_FALSE(running->error);
    // Only the error of w-2 goes. The one for w-1 must be the very text saved above, so the sync
    // neither clears nor rewords it.
    EXPECT_EQ(registered->syncErrors(), (QMap<QString, QString>{{w1, w1Error}}));
    EXPECT_EQ(host->published.constLast(), registered->syncErrors());
}

// Folder, denial and sync error leave together once Vudi's list no longer has the folder.
TEST_F(FolderSyncTest, AFolderVudiDroppedLosesItsSyncError)
{
    open(holding(folders({{"w-1", true, true}})));
    vudi.on("PATCH", recordPath(w1), broken());
    ASSERT_TRUE(start(registered->setGrants(w1, false, {}))->finish());
    ASSERT_TRUE(registered->syncErrors().contains(w1));

    vudi.on("GET", listPath(), FakeReply::json(200, R"({"workspaces":[]})"));
    ASSERT_TRUE(sync()->finish());

    EXPECT_TRUE(registered->syncErrors().isEmpty());
    EXPECT_TRUE(registered->denials().isEmpty());
    EXPECT_TRUE(state().folders.isEmpty());
}

TEST_F(FolderSyncTest, AForgetVudiDidNotConfirmIsAskedAgainAtTheNextSync)
{
    open(holding(folders({{"w-1", true, true}})));
    // The connection ends in the middle of the answer, so it stays unknown here whether Vudi
    // removed the folder. It is therefore kept, with the forget still pending.
    vudi.on("DELETE", recordPath(w1), FakeReply::json(200, R"({})").droppedMidway());
    ASSERT_TRUE(start(registered->forget(w1))->finish());
    ASSERT_EQ(state().folders.size(), 1);

    vudi.on("DELETE", recordPath(w1), FakeReply::json(200, R"({})"));
    // Vudi still lists w-1, which is what makes the sync send the DELETE a second time.
    vudi.on("GET", listPath(),
            FakeReply::json(200, R"({"workspaces":[{"id":"w-1","appControl":true}]})"));
    ASSERT_TRUE(sync()->finish());

    // One request from forget() and one from the sync.
    EXPECT_EQ(callsTo("DELETE", recordPath(w1)).size(), 2);
    EXPECT_TRUE(state().folders.isEmpty());
    EXPECT_TRUE(registered->syncErrors().isEmpty());
}

// Folder operations take turns: a later one starts only once the earlier one has ended.
TEST_F(FolderSyncTest, OperationsRunOneAfterAnother)
{
    open(holding(folders({{"w-1", false, true}})));
    // Held back until releaseAll(), which keeps the sync unfinished while the second operation is
    // started. The answer is also a failure, so the test covers a chain whose first part fails.
    vudi.on("GET", listPath(), broken().held());
    // Declared before the handler because the handler captures it by reference; it is assigned
    // before any PATCH can arrive.
    std::shared_ptr<Running<void>> syncing;
    std::optional<bool> syncEndedFirst;
    vudi.on("PATCH", recordPath(w1), [&](const FakeRequest&) {
        syncEndedFirst = syncing->done;
        return answering(record(w1));
    });

    syncing = sync();
    // Makes sure the sync is under way before the grant change is queued behind it.
    ASSERT_TRUE(vudi.waitForRequests(1));
    const auto granting = start(registered->setGrants(w1, true, {}));
    // Gives a PATCH sent too early the chance to arrive while the list is still held; the handler
    // would then record false.
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents();
    vudi.releaseAll();
    ASSERT_TRUE(syncing->finish());
    ASSERT_TRUE(granting->finish());

    // The failed sync did not stop the chain.
    EXPECT_TRUE(syncing->error);
    EXPECT_FALSE(granting->error);
    // Also fails if no PATCH arrived at all, since the optional would still be empty.
    EXPECT_EQ(syncEndedFirst, true);
    EXPECT_TRUE(state().folders.first().appControl);
}

} // namespace
