/*
 * Checks a host from construction to shutdown: which stored sessions it takes over, what it moves
 * or deletes on disk, how an install is shared and how it stops. The tests first prepare the
 * sign-in state and the folders under the home, then call makeHost, since restoring happens while
 * the host is built and its outcome is read straight afterwards. Expected quarantine names come
 * from the fixture's clock, so the clock must not move between makeHost and the check. The
 * sessions the host makes are recorded in `built`, and a test sets their `report` to decide how
 * they answer a shutdown.
 */
#include "tests/host/voda/VodaHostFixture.h"

#include "host/gateway/Gateway.h"
#include "tests/host/ScopedVariable.h"
#include "tests/host/runtime/RuntimeFiles.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <ostream>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

class VodaHostLifecycle : public VodaHostFixture
{};

TEST_F(VodaHostLifecycle, RefusesASignInNotAcceptedBeforeTakingTheLock)
{
    HostState state = signedIn();
    // The sign-in is complete but for this one field, so the refusal can only come from the
    // missing confirmation.
    state.confirmedAt.reset();
    try {
        makeHost(state);
        FAIL() << "constructed";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("not_accepted"));
        EXPECT_EQ(error.message(),
                  QStringLiteral("This sign-in was not accepted on this computer. Sign in again."));
        EXPECT_EQ(error.status(), 0);
    }
    // Taking the lock creates the home; nothing did.
    EXPECT_FALSE(QDir(home.path()).exists());
}

TEST_F(VodaHostLifecycle, StartsWithoutSessionsFolder)
{
    makeHost();
    EXPECT_TRUE(host->sessions().empty());
    EXPECT_EQ(host->lastError(), std::nullopt);
    // Comparing with a default Status covers all of its compared fields at once: a host that has
    // not gone online reports nothing yet.
    EXPECT_EQ(host->snapshot(), VodaHost::Status());
}

// A stored session folder and what the restore does with it.
enum class Fate
{
    // The session appears in sessions() and its folder stays where it was.
    restored,
    // The folder moves to quarantine/<folder>-<seconds>, is not served and counts in lastError().
    setAside,
    // The folder is neither served nor moved, and it does not count in lastError().
    leftInPlace,
};

struct RestoreRow
{
    const char* name;
    // Serves twice: as the folder's name under sessions/ and as the chat id of the record handed
    // to `file`.
    QString folder;
    // The stored meta.json; absent: the folder has none.
    std::function<std::optional<QByteArray>(const VodaHostFixture&, SessionMeta)> file;
    Fate fate;
};

// Stores the record unchanged, for rows whose fate hangs on the folder's name or on the building
// of the session, not on the content.
std::optional<QByteArray> encoded(const VodaHostFixture&, SessionMeta meta)
{
    return meta.encode();
}

const QList<RestoreRow>& restoreRows()
{
    // Built on the first call and kept, so the loop that stores the folders and the loop that
    // checks them walk the same rows.
    static const QList<RestoreRow> rows{
        {"format 1", QStringLiteral("chat-a"), encoded, Fate::restored},
        {"no format", QStringLiteral("chat-b"),
         [](const VodaHostFixture&, SessionMeta meta) -> std::optional<QByteArray> {
             // A record without a format is still readable and is restored just like format 1.
             meta.format.reset();
             return meta.encode();
         },
         Fate::restored},
        {"hidden", QStringLiteral(".chat-c"), encoded, Fate::leftInPlace},
        {"no meta.json", QStringLiteral("chat-d"),
         [](const VodaHostFixture&, SessionMeta) -> std::optional<QByteArray> {
             return std::nullopt;
         },
         Fate::setAside},
        {"not a record", QStringLiteral("chat-e"),
         [](const VodaHostFixture&, SessionMeta) -> std::optional<QByteArray> {
             return QByteArray("{\"chatId\":");
         },
         Fate::setAside},
        {"format 2", QStringLiteral("chat-f"),
         [](const VodaHostFixture&, SessionMeta meta) -> std::optional<QByteArray> {
             meta.format = 2;
             return meta.encode();
         },
         Fate::setAside},
        {"invalid chat id", QStringLiteral("_chat-g"), encoded, Fate::setAside},
        {"name differs", QStringLiteral("chat-h"),
         [](const VodaHostFixture&, SessionMeta meta) -> std::optional<QByteArray> {
             // The record itself is valid, but it names chat-other while its folder is chat-h;
             // such a mismatch counts as unreadable.
             meta.chatId = QStringLiteral("chat-other");
             return meta.encode();
         },
         Fate::setAside},
        {"another server", QStringLiteral("chat-i"),
         [](const VodaHostFixture&, SessionMeta meta) -> std::optional<QByteArray> {
             // A readable record of another server is somebody else's session, not a broken one,
             // so it stays untouched. The same goes for another device below.
             meta.server = QStringLiteral("https://elsewhere.example");
             return meta.encode();
         },
         Fate::leftInPlace},
        {"another device", QStringLiteral("chat-j"),
         [](const VodaHostFixture&, SessionMeta meta) -> std::optional<QByteArray> {
             meta.deviceId = QStringLiteral("device-2");
             return meta.encode();
         },
         Fate::leftInPlace},
        {"cannot be built", QStringLiteral("chat-k"), encoded, Fate::leftInPlace},
    };
    return rows;
}

TEST_F(VodaHostLifecycle, RestoresReadableSessionsAndSetsAsideTheUnreadable)
{
    // Must be set before makeHost, because the restore builds the sessions during construction.
    // The record of chat-k is fine, so a failed build alone must not send a folder to quarantine.
    unbuildable.append(QStringLiteral("chat-k"));
    for (const RestoreRow& row : restoreRows()) {
        const QString folder = home.file(QStringLiteral("sessions/") + row.folder);
        // The folder is made even when the row has no file; that is the "no meta.json" case.
        QDir().mkpath(folder);
        if (const auto file = row.file(*this, meta(row.folder)))
            HostPaths::write(*file, folder + QStringLiteral("/meta.json"));
    }
    makeHost();

    // The name in quarantine ends in the wall time in whole seconds, such as
    // quarantine/chat-d-<seconds>.
    const QString seconds = QString::number(clock.wallTime().toSecsSinceEpoch());
    int setAside = 0;
    for (const RestoreRow& row : restoreRows()) {
        SCOPED_TRACE(row.name);
        const bool inPlace = QDir(home.file(QStringLiteral("sessions/") + row.folder)).exists();
        const bool moved =
            QDir(home.file(QStringLiteral("quarantine/") + row.folder + QLatin1Char('-') + seconds))
                .exists();
        EXPECT_EQ(host->sessions().contains(row.folder), row.fate == Fate::restored);
        EXPECT_EQ(inPlace, row.fate != Fate::setAside);
        EXPECT_EQ(moved, row.fate == Fate::setAside);
        // Adds one for each row set aside: chat-d, chat-e, chat-f, _chat-g and chat-h, so the
        // message has to start with 5.
        setAside += row.fate == Fate::setAside;
    }
    EXPECT_EQ(host->lastError(),
              QString::number(setAside) +
                  QStringLiteral(" session folder(s) this version cannot read were set aside in ") +
                  home.path() + QStringLiteral("/quarantine."));
}

// Temporary files are named after their target, as in .meta.json.<uuid>. They are planted at three
// levels, in the home, in the session folder and in its pi folder, next to finished files that
// must survive.
TEST_F(VodaHostLifecycle, RemovesTheTemporaryFilesAKilledHostLeftInItsSessions)
{
    using RuntimeFiles::entries;
    using RuntimeFiles::put;
    const QString uuid = QStringLiteral("7B3E0C1A-2D4F-4A6B-8C9D-0E1F2A3B4C5D");
    storeSession(QStringLiteral("chat-a"), meta(QStringLiteral("chat-a")).encode());
    const QString folder = home.file(QStringLiteral("sessions/chat-a"));
    put(folder + QStringLiteral("/.meta.json.") + uuid, "{\"chatId\":");
    put(folder + QStringLiteral("/session.jsonl"), "{}\n");
    put(folder + QStringLiteral("/pi/models.json"), "{}");
    put(folder + QStringLiteral("/pi/.models.json.") + uuid, "{\"providers\":");
    put(folder + QStringLiteral("/pi/.settings.json.") + uuid, "");
    put(home.file(QStringLiteral(".host.json.")) + uuid, "{");

    makeHost();

    EXPECT_TRUE(host->sessions().contains(QStringLiteral("chat-a")));
    EXPECT_EQ(entries(folder), (QStringList{QStringLiteral("meta.json"), QStringLiteral("pi"),
                                            QStringLiteral("session.jsonl")}));
    EXPECT_EQ(entries(folder + QStringLiteral("/pi")), QStringList{QStringLiteral("models.json")});
    // No quarantine folder appears either: leftovers beside a readable meta.json do not make the
    // session unreadable.
    EXPECT_EQ(entries(home.path()),
              (QStringList{QStringLiteral("host.lock"), QStringLiteral("sessions")}));
}

TEST_F(VodaHostLifecycle, CountsOnlyTheMovesThatSucceeded)
{
    for (const QString& name :
         {QStringLiteral("bad-1"), QStringLiteral("bad-2"), QStringLiteral("bad-3")})
        storeSession(name, "not json");
    // A non-empty folder under the target name makes that one rename fail.
    const QString seconds = QString::number(clock.wallTime().toSecsSinceEpoch());
    // The child x matters: on POSIX systems a rename onto an empty folder can succeed, and then
    // all three moves would go through.
    QDir().mkpath(home.file(QStringLiteral("quarantine/bad-2-") + seconds + QStringLiteral("/x")));
    makeHost();

    EXPECT_TRUE(QDir(home.file(QStringLiteral("sessions/bad-2"))).exists());
    // Three folders are unreadable but bad-2 could not be moved, so the message says 2 and bad-2
    // stays under sessions/.
    EXPECT_EQ(host->lastError(),
              QStringLiteral("2 session folder(s) this version cannot read were set aside in ") +
                  home.path() + QStringLiteral("/quarantine."));
}

TEST_F(VodaHostLifecycle, EnforcesGrantsOnTheRestoredSessions)
{
    HostState state = signedIn();
    // App control is already off when the host starts, so the withdrawal has to come from the
    // restore itself and not from a later change of the grants.
    state.folders = {registeredFolder(QStringLiteral("w1"), false)};
    storeSession(QStringLiteral("chat-a"), meta(QStringLiteral("chat-a")).encode());
    makeHost(state);

    ASSERT_NE(session(QStringLiteral("chat-a")), nullptr);
    // Idle: nothing to stop; its agent input is withdrawn all the same.
    EXPECT_THAT(session(QStringLiteral("chat-a"))->calls, ElementsAre(QStringLiteral("withdraw")));
    EXPECT_THAT(session(QStringLiteral("chat-a"))->stops, IsEmpty());
}

TEST_F(VodaHostLifecycle, ShutdownWithoutSessionsAnswersAtOnce)
{
    makeHost();
    EXPECT_TRUE(awaitTask(host->shutdown(VodaHost::shutdownTimeout)));
    EXPECT_TRUE(host->closing());
    EXPECT_EQ(host->gateway(), nullptr);
    EXPECT_EQ(host->snapshot().connection, QStringLiteral("Stopped"));
    // The result is dereferenced unchecked: a closing host must answer with an error here, not
    // with a permission.
    EXPECT_EQ(host->allowed(QStringLiteral("w1"), false)->code(), QStringLiteral("device_offline"));
}

// The shutdown answers true when all sessions report true; a single false, as in {true, false},
// turns the whole answer to false.
TEST_F(VodaHostLifecycle, ShutdownAnswersWhatTheSessionsReport)
{
    const struct
    {
        const char* name;
        std::vector<std::optional<bool>> reports;
        bool expected;
    } rows[] = {
        {"all clean", {true, true}, true},
        {"one left a process", {true, false}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh home for each row keeps the sessions stored for one row from being restored in
        // the next.
        ScopedHostHome ownHome;
        built.clear();
        for (size_t i = 0; i < row.reports.size(); ++i) {
            const QString chatId = QStringLiteral("chat-%1").arg(i);
            QDir().mkpath(ownHome.file(QStringLiteral("sessions/") + chatId));
            HostPaths::write(
                meta(chatId).encode(),
                ownHome.file(QStringLiteral("sessions/") + chatId + QStringLiteral("/meta.json")));
        }
        host.reset();
        makeHost();
        // The reports can be set only now, because the sessions come into being in makeHost.
        for (size_t i = 0; i < row.reports.size(); ++i)
            session(QStringLiteral("chat-%1").arg(i))->report = row.reports[i];
        EXPECT_EQ(awaitTask(host->shutdown(VodaHost::shutdownTimeout)), row.expected);
        EXPECT_TRUE(host->sessions().empty());
        // The host has to go before ownHome leaves its scope at the end of the row, or it would
        // outlive the folder it works in.
        host.reset();
    }
}

TEST_F(VodaHostLifecycle, ShutdownTimesOutOnASilentSessionAndStillTearsDown)
{
    storeSession(QStringLiteral("chat-a"), meta(QStringLiteral("chat-a")).encode());
    makeHost();
    // Without a report the session does not answer its shutdown, so the timeout has to end the
    // wait.
    session(QStringLiteral("chat-a"))->report.reset();
    // Drops the calls made during the restore, so that the check below sees the shutdown alone.
    session(QStringLiteral("chat-a"))->calls.clear();
    const std::weak_ptr<RecordingSession> silent = built.first();

    bool done = false;
    bool answer = true;
    // The lambda object is gone after this statement while its coroutine still waits. It therefore
    // captures nothing and takes references to locals of the test as parameters.
    auto waiting = [](VodaHost& host, bool& done, bool& answer) -> QCoro::Task<void> {
        answer = co_await host.shutdown(VodaHost::shutdownTimeout);
        done = true;
    }(*host, done, answer);
    EXPECT_THAT(built.first()->calls, ElementsAre(QStringLiteral("shutdown")));
    // The limit is ten seconds: after 9,999 ms the shutdown still waits, and one more millisecond
    // ends it.
    clock.advance(std::chrono::milliseconds(9'999));
    EXPECT_FALSE(done);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // `answer` began as true, so false shows that the timeout really delivered a result.
    EXPECT_FALSE(answer);
    EXPECT_TRUE(host->sessions().empty());
    EXPECT_EQ(host->gateway(), nullptr);
    EXPECT_EQ(statuses.last().connection, QStringLiteral("Stopped"));
    EXPECT_THAT(statuses.last().sessions, IsEmpty());
}

TEST_F(VodaHostLifecycle, ConcurrentCallersShareOneInstallAndAFailureIsRetried)
{
    makeHost();
    int installs = 0;
    std::shared_ptr<Wakeup> release;
    bool fail = true;
    // The outer lambda holds the captures and the coroutine inside gets them as parameters, so a
    // suspended install does not reach into the closure.
    host->installer = [&](QString home) -> QCoro::Task<PiRuntime> {
        return [](QString home, int& installs, std::shared_ptr<Wakeup>& release,
                  bool& fail) -> QCoro::Task<PiRuntime> {
            ++installs;
            // The local copy keeps this wakeup alive while it is awaited, even once `release`
            // points to that of a later install.
            auto wakeup = std::make_shared<Wakeup>();
            release = wakeup;
            co_await wakeup->wait();
            // Read after the wakeup through a reference, so the value at the time of release
            // decides.
            if (fail)
                throw HostError(QStringLiteral("install_failed"), QStringLiteral("no network"));
            co_return PiRuntime{home + QStringLiteral("/node"), home + QStringLiteral("/pi")};
        }(std::move(home), installs, release, fail);
    };

    auto first = host->runtime();
    auto second = host->runtime();
    // The first call starts the installer right away and the second joins it, so the count is 1
    // before anything is awaited.
    EXPECT_EQ(installs, 1);
    release->fire();
    EXPECT_THROW(awaitTask(std::move(first)), HostError);
    EXPECT_THROW(awaitTask(std::move(second)), HostError);

    fail = false;
    auto third = host->runtime();
    // The failure was handed to both waiting callers but not kept: the next call installs again,
    // from 1 to 2.
    EXPECT_EQ(installs, 2);
    release->fire();
    EXPECT_EQ(awaitTask(std::move(third)).node, home.path() + QStringLiteral("/node"));
    // A finished install answers every later call.
    EXPECT_EQ(awaitTask(host->runtime()).pi, home.path() + QStringLiteral("/pi"));
    EXPECT_EQ(installs, 2);
}

TEST_F(VodaHostLifecycle, ExtensionPathFromTheVariableUnlessEmpty)
{
    makeHost();
    {
        // The inner scope ends this setting before the second half sets the variable to an empty
        // text.
        ScopedVariable variable("VELQUARIN_PI_EXTENSION", "/opt/extension/index.ts");
        EXPECT_EQ(awaitTask(host->extensionPath()), QStringLiteral("/opt/extension/index.ts"));
    }
    EXPECT_THAT(vudi.requestsTo(u"/api/voda/device/pi-extension"), IsEmpty());

    ScopedVariable empty("VELQUARIN_PI_EXTENSION", "");
    // An error reply is enough here: it proves that an empty variable leads to a request, and that
    // the failed request reaches the caller.
    vudi.on("GET", u"/api/voda/device/pi-extension",
            FakeReply::error(500, QStringLiteral("Broken."), QStringLiteral("broken")));
    EXPECT_ANY_THROW(awaitTask(host->extensionPath()));
    EXPECT_EQ(vudi.requestsTo(u"/api/voda/device/pi-extension").size(), 1);
}

} // namespace
