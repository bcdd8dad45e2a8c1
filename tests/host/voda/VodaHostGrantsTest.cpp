/*
 * Checks who may work in a folder and what happens to sessions when that permission ends. The
 * first part asks the host through allowed() and pins which refusal wins when several apply. The
 * next tests change or withdraw a folder's rights and read the calls that the recording sessions
 * noted. The last ones read the published status: session order, folder names and connection text.
 * Apart from the last test the host is never started, so these rules are tested without a
 * connection.
 */
#include "tests/host/voda/VodaHostFixture.h"

#include "tests/support/AwaitTask.h"

#include <QDir>
#include <ostream>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class VodaHostGrants : public VodaHostFixture
{};

// The flags before the code describe the host and the request. Several may be wrong at once, which
// is how a row shows the order of the checks.
struct AllowedRow
{
    const char* name;
    bool closing;
    bool registered;
    bool appControl;
    bool tavroDelegation;
    bool tavro;
    // The folder is renamed after the host was made, so its record still names the old path.
    bool moved;
    std::optional<QString> code;
    // Absent next to a code means that only the code is checked, as for the moved folder.
    std::optional<QString> message;
};

void PrintTo(const AllowedRow& row, std::ostream* out)
{
    *out << row.name;
}

class HostAllowed : public VodaHostGrants, public testing::WithParamInterface<AllowedRow>
{};

// The steps follow the row's flags: the folder is registered before the host is built, and moving
// it or shutting down comes after, so that both happen to a host that already knows the folder.
TEST_P(HostAllowed, ChecksInOrder)
{
    const AllowedRow& row = GetParam();
    HostState state = signedIn();
    const HostState::Folder folder =
        registeredFolder(QStringLiteral("w1"), row.appControl, row.tavroDelegation);
    if (row.registered)
        state.folders = {folder};
    makeHost(state);
    if (row.moved) {
        ASSERT_TRUE(QDir().rename(folder.path, folder.path + QStringLiteral("-moved")));
    }
    // Waited for, so the host is fully shut down before it is asked.
    if (row.closing)
        awaitTask(host->shutdown(VodaHost::shutdownTimeout));

    const std::optional<HostError> refusal = host->allowed(QStringLiteral("w1"), row.tavro);
    // Catches a refusal that is missing or not expected. The block below then runs only when both
    // sides have a value to compare.
    EXPECT_EQ(refusal.has_value(), row.code.has_value());
    if (refusal && row.code) {
        EXPECT_EQ(refusal->code(), *row.code);
        if (row.message) {
            EXPECT_EQ(refusal->message(), *row.message);
        }
        EXPECT_EQ(refusal->status(), 0);
    }
}

const QString disabled = QStringLiteral("registration_disabled");

// A row with several faults expects the message of the check that comes first. The closing host
// also has no folder and no grants, yet answers "device_offline". With App control off and the
// folder moved, the answer is about App control. Tavro delegation counts only when the request is
// for Tavro: the same folder is refused with it and allowed without it.
INSTANTIATE_TEST_SUITE_P(
    Rules, HostAllowed,
    testing::Values(
        AllowedRow{"closing before anything", true, false, false, false, true, false,
                   QStringLiteral("device_offline"),
                   QStringLiteral("This computer stopped hosting Voda work.")},
        AllowedRow{"unregistered", false, false, true, true, false, false, disabled,
                   QStringLiteral("This folder is not registered on this computer.")},
        AllowedRow{"App control off before Tavro", false, true, false, false, true, false, disabled,
                   QStringLiteral("App control is off for this folder on this computer.")},
        AllowedRow{"Tavro delegation off", false, true, true, false, true, false, disabled,
                   QStringLiteral("Tavro delegation is off for this folder on this computer.")},
        AllowedRow{"Tavro delegation off, not for Tavro", false, true, true, false, false, false,
                   std::nullopt, std::nullopt},
        AllowedRow{"grants before the folder's identity", false, true, false, true, false, true,
                   disabled,
                   QStringLiteral("App control is off for this folder on this computer.")},
        AllowedRow{"folder moved", false, true, true, true, false, true,
                   QStringLiteral("workspace_unavailable"), std::nullopt},
        AllowedRow{"all in order", false, true, true, true, true, false, std::nullopt,
                   std::nullopt}));

TEST_F(VodaHostGrants, PendingForgetTurnsAppControlOff)
{
    HostState state = signedIn();
    // Both folders are registered with all grants on, so the refusals below come from the denials
    // alone.
    state.folders = {registeredFolder(QStringLiteral("w1")),
                     registeredFolder(QStringLiteral("w2"))};
    HostState::Denial forget;
    forget.forget = 3;
    HostState::Denial tavro;
    tavro.tavro = 7;
    // The two kinds differ in reach: a pending forget shuts "w1" for all work, while the Tavro
    // denial leaves "w2" open to requests that are not for Tavro.
    state.denied = QMap<QString, HostState::Denial>{{QStringLiteral("w1"), forget},
                                                    {QStringLiteral("w2"), tavro}};
    makeHost(state);

    EXPECT_EQ(host->allowed(QStringLiteral("w1"), false)->message(),
              QStringLiteral("App control is off for this folder on this computer."));
    EXPECT_EQ(host->allowed(QStringLiteral("w2"), false), std::nullopt);
    EXPECT_EQ(host->allowed(QStringLiteral("w2"), true)->message(),
              QStringLiteral("Tavro delegation is off for this folder on this computer."));
    const VodaHost::Status status = host->snapshot();
    // Asserted because the checks below index the list.
    ASSERT_EQ(status.folders.size(), 2);
    EXPECT_EQ(status.folders[0].syncError,
              QStringLiteral("Sync failed. Not forgotten yet (its work stays off): Velquarin has "
                             "not removed it; it is asked again at every sync."));
    // The Tavro denial restricts the folder but is not reported as a sync error; only the pending
    // forget is.
    EXPECT_EQ(status.folders[1].syncError, std::nullopt);
}

// Each row after the first sets a single sign of work, which shows that any one of the four is
// enough for a session to be stopped.
TEST_F(VodaHostGrants, EnforceStopsBusySessionsAndKeepsIdleOnes)
{
    const struct
    {
        const char* name;
        std::function<void(RecordingSession&)> make;
        bool stopped;
    } rows[] = {
        {"idle", [](RecordingSession&) {}, false},
        {"running", [](RecordingSession& s) { s.isRunning = true; }, true},
        {"delivering", [](RecordingSession& s) { s.inFlight = true; }, true},
        {"queued", [](RecordingSession& s) { s.prompts = 1; }, true},
        {"starting", [](RecordingSession& s) { s.isStarting = true; }, true},
    };
    HostState state = signedIn();
    state.folders = {registeredFolder(QStringLiteral("w1"))};
    // The row's name doubles as chat id and folder name, so the session can be found again by it.
    for (const auto& row : rows)
        storeSession(QString::fromLatin1(row.name), meta(QString::fromLatin1(row.name)).encode());
    makeHost(state);
    for (const auto& row : rows) {
        RecordingSession* s = session(QString::fromLatin1(row.name));
        ASSERT_NE(s, nullptr);
        // Set only now, because the session object does not exist before the host has built it.
        row.make(*s);
        // Drops what was recorded while the host was set up, so that the exact match below sees
        // only the effect of the lost grant.
        s->calls.clear();
    }

    // The folder loses App control at Vudi's word.
    awaitTask(link->update([](HostState& stored) { stored.folders.first().appControl = false; }));
    // Called once the update is complete, so the folder list it works from already has the grant
    // off.
    host->publishFolders();

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSession* s = session(QString::fromLatin1(row.name));
        // Idle sessions are withdrawn too, exactly once; being busy only adds the stop.
        EXPECT_THAT(s->calls, ElementsAre(QStringLiteral("withdraw")));
        EXPECT_EQ(s->stops.size(), row.stopped ? 1 : 0);
        if (row.stopped) {
            EXPECT_EQ(s->stops.first().by, QStringLiteral("host"));
        }
    }
    EXPECT_FALSE(statuses.isEmpty());
}

// A forgotten folder ends its sessions even when they are idle, unlike a lost grant, which stops
// only busy ones.
TEST_F(VodaHostGrants, StopWorkEndsTheForgottenFoldersSessions)
{
    storeSession(QStringLiteral("chat-a"),
                 meta(QStringLiteral("chat-a"), QStringLiteral("w1")).encode());
    storeSession(QStringLiteral("chat-b"),
                 meta(QStringLiteral("chat-b"), QStringLiteral("w2")).encode());
    // Built without any registered folder, so the sessions can only be matched by the folder id in
    // their own records.
    makeHost();
    session(QStringLiteral("chat-a"))->calls.clear();
    session(QStringLiteral("chat-b"))->calls.clear();

    host->stopWork(QStringLiteral("w1"));
    // Checks the order as well: the launch is abandoned before the session ends. Stops are kept in
    // a list of their own and counted separately.
    EXPECT_THAT(session(QStringLiteral("chat-a"))->calls,
                ElementsAre(QStringLiteral("abandonLaunch"), QStringLiteral("end")));
    EXPECT_EQ(session(QStringLiteral("chat-a"))->stops.size(), 1);
    EXPECT_THAT(session(QStringLiteral("chat-b"))->calls, IsEmpty());
    EXPECT_THAT(session(QStringLiteral("chat-b"))->stops, IsEmpty());
}

TEST_F(VodaHostGrants, StatusListsSessionsNewestFirstWithTheirFolders)
{
    HostState state = signedIn();
    HostState::Folder first = registeredFolder(QStringLiteral("w1"));
    // Has the same id as the first folder but another name. The session of "w1" is expected under
    // "Folder w1", so the first match wins.
    HostState::Folder twin = first;
    twin.name = QStringLiteral("Twin");
    state.folders = {first, twin};
    // The names are the start times in hours: 36000 seconds are 10 hours, 39600 are 11 and 32400
    // are 9. Neither the order of storing nor the alphabet would give the expected eleven, ten,
    // nine, so only sorting by start time passes.
    storeSession(QStringLiteral("ten"),
                 meta(QStringLiteral("ten"), QStringLiteral("w1"), 36000).encode());
    storeSession(QStringLiteral("eleven"),
                 meta(QStringLiteral("eleven"), QStringLiteral("gone"), 39600).encode());
    storeSession(QStringLiteral("nine"),
                 meta(QStringLiteral("nine"), QStringLiteral("w1"), 32400).encode());
    makeHost(state);
    RecordingSession* ten = session(QStringLiteral("ten"));
    ten->prompts = 1;
    ten->isReady = true;
    ten->questions = 2;
    ten->error = QStringLiteral("Pi stopped.");
    session(QStringLiteral("nine"))->isStarting = true;

    const VodaHost::Status status = host->snapshot();
    // The host was built but not started, and the stored sessions are listed all the same.
    EXPECT_EQ(status.connection, QStringLiteral("Not connected"));
    EXPECT_FALSE(status.online);
    ASSERT_EQ(status.sessions.size(), 3);
    // Its record names the folder "gone", which is not registered, so a fixed text takes the place
    // of the name.
    EXPECT_EQ(status.sessions[0],
              (VodaHost::SessionStatus{QStringLiteral("eleven"), QStringLiteral("Removed folder"),
                                       false, false, 0, 0, false, std::nullopt, std::nullopt}));
    EXPECT_EQ(
        status.sessions[1],
        (VodaHost::SessionStatus{QStringLiteral("ten"), QStringLiteral("Folder w1"), false, true, 2,
                                 0, true, std::nullopt, QStringLiteral("Pi stopped.")}));
    EXPECT_EQ(status.sessions[2].id, QStringLiteral("nine"));
    // Starting alone makes a session busy; nothing else was set on this one.
    EXPECT_TRUE(status.sessions[2].busy);
}

TEST_F(VodaHostGrants, ConnectionReadsConnectingWhileTheChannelConnects)
{
    makeHost();
    // Set before the start, so the attempt is turned down and the channel cannot come online
    // during the test.
    endpoint->refuse(FakeReply::error(503, QStringLiteral("Busy."), QStringLiteral("busy")));
    host->start();
    // Checked without waiting, so the first status has to be published while start() runs.
    ASSERT_FALSE(statuses.isEmpty());
    // Looks at the first status, not the last, because the refused attempt may change the text
    // afterwards.
    EXPECT_EQ(statuses.first().connection, QStringLiteral("Connecting\u2026"));
    EXPECT_FALSE(statuses.first().online);
}

} // namespace
