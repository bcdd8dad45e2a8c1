/*
 * Tests the search for processes that carry a launch's marker in their environment, and the
 * killing of them, from a made-up process table up to the real one. The first tests fill a fake
 * table, let SweepRun drive the sweep on a manual clock, and then check the result, the kills and
 * the time that passed. The next ones cover parsing an environment block and reading a procfs tree
 * written into a temporary folder. The last ones start real programs and use the system's own
 * table.
 */
#include "host/runtime/Sweep.h"
#include "host/runtime/ProcTable.h"
#include "tests/host/runtime/FakeProcessTable.h"
#include "tests/host/runtime/RuntimeFiles.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gmock/gmock.h>
#include <unistd.h>

using namespace RuntimeFiles;
using namespace std::chrono_literals;

namespace {

// The letters are upper case, which lets a test show that a lower-case copy does not match.
const QString marker = QStringLiteral("5F0C8E7A-58D4-4F5B-9C61-3A8E2B1D7F40");
// The launch whose processes are swept, on the process table's clock.
constexpr std::chrono::nanoseconds launched = 1000s;

// The entry sits between two others, so a search that looked only at the first or last one would
// miss it.
ProcessEnvironment carrying(const QByteArray& entry)
{
    return ProcessEnvironment::of({"HOME=/home/someone", entry, "LANG=C"});
}

ProcessEnvironment marked()
{
    return carrying("VELQUARIN_HOST_SESSION=" + marker.toUtf8());
}

int self()
{
    return int(::getpid());
}

// Runs a sweep on the manual clock, moving time 20 ms at a time until it answers.
class SweepRun : public ::testing::Test
{
protected:
    // Drives one sweep to its answer. The step limit allows 20 s of manual time, well past the 3 s
    // after which a sweep gives up, so a sweep that hangs ends the loop and yields the impossible
    // count -1.
    Sweep::Result sweep(std::optional<int> keep = std::nullopt)
    {
        std::optional<Sweep::Result> result;
        // Everything comes in as a parameter because a coroutine keeps its parameters in its own
        // frame, while a lambda's captures stay in the lambda object. The separate optional is
        // filled only once the sweep has answered, which makes it the loop's signal to stop.
        auto run = [](Sweep::Result& out, std::optional<Sweep::Result>& done, LaunchMark launch,
                      std::optional<int> keep, ProcessTable& table,
                      Clock& clock) -> QCoro::Task<void> {
            out = co_await Sweep::sweep(std::move(launch), keep, table, clock);
            done = out;
        };
        Sweep::Result out;
        QCoro::Task<void> task = run(out, result, {marker, launched}, keep, table, clock);
        for (int step = 0; !result && step < 1000; ++step) {
            // A pass runs on a worker; time moves on only while the sweep pauses.
            waitUntil([&] { return result || !clock.pendingDelays().isEmpty(); });
            // The answer may have come during the wait. Time then stays where it is, so that
            // clock.now() equals the sum of the sweep's pauses, which the tests compare exactly.
            if (!result)
                clock.advance(20ms);
        }
        return result.value_or(Sweep::Result{false, -1});
    }

    FakeProcessTable table;
    ManualClock clock;
};

TEST_F(SweepRun, AMarkedProcessThatDiesAtOnceEndsInTwoPasses)
{
    // The first pass kills 4100, the sweep pauses for 20 ms, and the second pass finds nothing
    // marked and answers. 4101 has the right variable with another value and must survive.
    table.processes[4100] = {marked()};
    table.processes[4101] = {carrying("VELQUARIN_HOST_SESSION=other")};

    const Sweep::Result result = sweep();

    EXPECT_TRUE(result.empty);
    EXPECT_EQ(result.killed, 1);
    EXPECT_EQ(table.killed, QList<int>{4100});
    EXPECT_EQ(table.passes, 2);
    EXPECT_EQ(clock.now(), 20ms) << "one pause between the passes";
}

TEST_F(SweepRun, PassesRunOffTheThreadThatAwaitsTheSweep)
{
    table.processes[4100] = {marked()};
    // The second field makes this process outlive its kill, which forces further passes and so
    // gives more threads to check.
    table.processes[4101] = {marked(), false};

    const Sweep::Result result = sweep();

    EXPECT_FALSE(result.empty);
    EXPECT_GT(table.passes, 2);
    EXPECT_FALSE(table.threads.contains(QThread::currentThread()))
        << "a pass ran on the awaiting thread";
}

TEST_F(SweepRun, NothingMarkedAnswersAfterOnePass)
{
    // Four near misses: one character too many, the wrong case, a longer variable name, and a
    // value cut to 30 of its 36 characters. Only an exact match of name and value may kill.
    table.processes[4100] = {carrying("VELQUARIN_HOST_SESSION=" + marker.toUtf8() + "0")};
    table.processes[4101] = {carrying("VELQUARIN_HOST_SESSION=" + marker.toLower().toUtf8())};
    table.processes[4102] = {carrying("XVELQUARIN_HOST_SESSION=" + marker.toUtf8())};
    table.processes[4103] = {carrying("VELQUARIN_HOST_SESSION=" + marker.left(30).toUtf8())};
    table.vanishing = {4104};

    const Sweep::Result result = sweep();

    EXPECT_TRUE(result.empty) << "a process that vanished leaves the pass complete";
    EXPECT_EQ(result.killed, 0);
    EXPECT_EQ(table.passes, 1);
    EXPECT_TRUE(table.killed.isEmpty());
}

TEST_F(SweepRun, TheHostItselfAndTheKeptProcessAreSpared)
{
    table.processes[self()] = {marked()};
    table.processes[4200] = {marked()};

    const Sweep::Result result = sweep(4200);

    EXPECT_TRUE(result.empty) << "neither counts against empty";
    EXPECT_EQ(result.killed, 0);
    // Both are skipped before their environment is read, not merely left out of the kills.
    EXPECT_FALSE(table.examined.contains(self()));
    EXPECT_FALSE(table.examined.contains(4200));
}

struct Stubborn
{
    const char* name;
    std::function<void(FakeProcessTable&)> setUp;
    // A negative number means that the count depends on the passes and is worked out in the test.
    int killed;
};

void PrintTo(const Stubborn& stubborn, std::ostream* out)
{
    *out << stubborn.name;
}

class SweepUntilDeadline : public SweepRun, public ::testing::WithParamInterface<Stubborn>
{};

TEST_P(SweepUntilDeadline, KeepsPassingFor3SecondsAndAnswersNotEmpty)
{
    GetParam().setUp(table);

    const Sweep::Result result = sweep();

    EXPECT_FALSE(result.empty);
    // The clock moves in steps of 20 ms, so 150 steps reach exactly 3000 ms, which is not yet past
    // the deadline. The answer is due one step later, at 3020 ms.
    EXPECT_GT(clock.now(), 3000ms) << "answered only after the deadline";
    EXPECT_LE(clock.now(), 3020ms);
    if (GetParam().killed >= 0)
        EXPECT_EQ(result.killed, GetParam().killed);
    else
        EXPECT_EQ(result.killed, table.passes - 1) << "one kill per pass, none in the last";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepUntilDeadline,
    ::testing::Values(Stubborn{"AnUnreadableProcess",
                               [](FakeProcessTable& t) {
                                   // No origin is recorded for 4300, so nothing rules it out as
                                   // one of the launch's. The readable 4301 beside it does not
                                   // matter.
                                   t.processes[4300] = {ProcessEnvironment::unreadable()};
                                   t.processes[4301] = {carrying("A=1")};
                               },
                               0},
                      Stubborn{"AnUnreadableTable", [](FakeProcessTable& t) { t.readable = false; },
                               0},
                      Stubborn{"AProcessThatWillNotDie",
                               [](FakeProcessTable& t) {
                                   // It is killed again in each pass but the last, so the count
                                   // grows with the passes.
                                   t.processes[4400] = {marked(), false};
                               },
                               -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A process whose environment cannot be read (or reads empty, as while it starts a program),
// where it hangs, and whether the sweep must wait for it as one that may be the launch's.
struct Unreadable
{
    const char* name;
    std::function<void(FakeProcessTable&)> setUp;
    // True expects a sweep that runs to its deadline and answers not empty, false one that answers
    // empty after a single pass.
    bool waitedFor;
};

void PrintTo(const Unreadable& unreadable, std::ostream* out)
{
    *out << unreadable.name;
}

// The host hangs from a session manager that has run since long before the launch.
constexpr int sessionManager = 900;
constexpr int unreadable = 4500;
// One case names this as the parent without adding it to the table, which makes it a parent that
// cannot be read.
constexpr int parent = 4501;

// Enters a process together with its parent and its start time. By default its environment is
// unreadable.
void hangs(FakeProcessTable& table, int pid, int from, std::chrono::nanoseconds started,
           ProcessEnvironment environment = ProcessEnvironment::unreadable())
{
    table.processes[pid] = {std::move(environment)};
    table.origins[pid] = {from, started};
}

class SweepBesideAnUnreadableProcess : public SweepRun,
                                       public ::testing::WithParamInterface<Unreadable>
{
protected:
    void SetUp() override
    {
        // The chain runs from the test process to 900, to 1, and ends at 0, all of it started long
        // before the launch at 1000 s. Cases attach their processes at different points of it.
        table.origins[self()] = {sessionManager, 5s};
        table.origins[sessionManager] = {1, 1s};
        table.origins[1] = {0, 0s};
        // A readable child without the marker, started after the launch. It must not hold up the
        // sweep, or the cases that expect a single pass would fail.
        hangs(table, 4100, self(), launched + 5s, carrying("A=1"));
    }
};

TEST_P(SweepBesideAnUnreadableProcess, WaitsOnlyForOneThatCouldBeTheLaunchs)
{
    GetParam().setUp(table);

    const Sweep::Result result = sweep();

    EXPECT_EQ(result.empty, !GetParam().waitedFor);
    // Without a readable marker a process is at most waited for, not killed.
    EXPECT_FALSE(table.killed.contains(unreadable));
    if (GetParam().waitedFor) {
        EXPECT_GT(clock.now(), 3000ms) << "answered before the deadline";
    } else {
        EXPECT_EQ(table.passes, 1);
    }
}

// A start before the launch settles a case at once: 200 s is earlier than 1000 s, while a start at
// exactly 1000 s still counts. For later starts the parents decide. Reaching the host, one of its
// ancestors, a marked process or an unknown parent means waiting. A readable parent without the
// marker, or one older than the launch and not above the host, means no waiting.
INSTANTIATE_TEST_SUITE_P(
    Cases, SweepBesideAnUnreadableProcess,
    ::testing::Values(
        // The desktop's ssh-agent, started with the session.
        Unreadable{"StartedBeforeTheLaunch",
                   [](FakeProcessTable& t) { hangs(t, unreadable, 1, 200s); }, false},
        Unreadable{"StartedInTheLaunchsTickUnderTheHost",
                   [](FakeProcessTable& t) { hangs(t, unreadable, self(), launched); }, true},
        Unreadable{"OrphanTakenInByInit",
                   [](FakeProcessTable& t) { hangs(t, unreadable, 1, launched + 1s); }, true},
        Unreadable{"OrphanTakenInByASubreaperAboveTheHost",
                   [](FakeProcessTable& t) { hangs(t, unreadable, sessionManager, launched + 1s); },
                   true},
        Unreadable{"UnderAnotherUnreadableProcessOfTheLaunch",
                   [](FakeProcessTable& t) {
                       // The start times rise down the chain, 1001 s for the parent and 1002 s for
                       // the child, and neither can be read. The way up ends at the host, so both
                       // may belong to the launch.
                       hangs(t, unreadable, parent, launched + 2s);
                       hangs(t, parent, self(), launched + 1s);
                   },
                   true},
        Unreadable{"UnderAMarkedProcess",
                   [](FakeProcessTable& t) {
                       // The parent hangs from process 1, yet its marker is readable and ties the
                       // child to the launch.
                       hangs(t, unreadable, parent, launched + 2s);
                       hangs(t, parent, 1, launched + 1s, marked());
                   },
                   true},
        // A process whose memory is gone shows an empty environment.
        Unreadable{"UnderAProcessShowingNoEnvironment",
                   [](FakeProcessTable& t) {
                       // The empty environment of the parent proves nothing, so it counts like an
                       // unreadable one.
                       hangs(t, unreadable, parent, launched + 2s);
                       hangs(t, parent, self(), launched + 1s, ProcessEnvironment::of({}));
                   },
                   true},
        Unreadable{"StartingAProgramUnderTheHost",
                   [](FakeProcessTable& t) {
                       hangs(t, unreadable, self(), launched + 1s, ProcessEnvironment::of({}));
                   },
                   true},
        Unreadable{"ShowingNoEnvironmentBeforeTheLaunch",
                   [](FakeProcessTable& t) {
                       hangs(t, unreadable, self(), 100s, ProcessEnvironment::of({}));
                   },
                   false},
        Unreadable{"WithoutAKnownStart",
                   [](FakeProcessTable& t) {
                       // Without an origin there is no start time to compare with the launch, so
                       // the doubt goes towards waiting.
                       t.processes[unreadable] = {ProcessEnvironment::unreadable()};
                   },
                   true},
        Unreadable{"WhoseParentCannotBeRead",
                   [](FakeProcessTable& t) { hangs(t, unreadable, parent, launched + 1s); }, true},
        // Another program started during the agent's run, and its own child.
        Unreadable{"UnderAnotherProgramStartedSince",
                   [](FakeProcessTable& t) {
                       // The parent can be read and has no marker, which clears the child too.
                       // Hanging directly from the session manager, the same child would be waited
                       // for as an orphan.
                       hangs(t, unreadable, parent, launched + 2s);
                       hangs(t, parent, sessionManager, launched + 1s, carrying("B=2"));
                   },
                   false},
        // A browser's sandboxed helper, say, under a process older than the launch.
        Unreadable{"UnderAnOlderProgramBesideTheHost",
                   [](FakeProcessTable& t) {
                       // The child started after the launch, but its parent dates from 300 s and
                       // is not an ancestor of the host. That is enough, even though the parent
                       // cannot be read either.
                       hangs(t, unreadable, parent, launched + 1s);
                       hangs(t, parent, sessionManager, 300s);
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessEnvironment, ParsesTheBlockUpToItsEndOrAnEmptyEntry)
{
    // The lengths are given because a QByteArray made from a plain literal ends at the first zero
    // byte. The cases show that a last entry without its zero byte still counts, and that two zero
    // bytes in a row hide whatever follows, as with B=2 in the third one.
    const struct
    {
        QByteArray block;
        QList<QByteArray> entries;
    } cases[] = {
        {QByteArray("A=1\0B=2\0", 8), {"A=1", "B=2"}},
        {QByteArray("A=1\0B=2", 7), {"A=1", "B=2"}},
        {QByteArray("A=1\0\0B=2\0", 9), {"A=1"}},
        {QByteArray(), {}},
        {QByteArray("\0A=1", 4), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessEnvironment::parse(c.block), c.entries) << c.block.toHex().toStdString();
}

// A procfs tree of the test's own making.
class ProcTree : public ::testing::Test
{
protected:
    void process(int pid, char state, const QByteArray& environ, unsigned flags = 0x400100,
                 int parent = 1, qint64 startTicks = 0)
    {
        const QString folder = m_root.filePath(QString::number(pid));
        // The name holds a blank and a closing bracket, so a reader has to look for the last
        // bracket before it counts fields. The flags are field 9 of the record and the start time
        // is field 22.
        put(folder + QStringLiteral("/stat"),
            QByteArray::number(pid) + " (odd ) name) " + state + ' ' + QByteArray::number(parent) +
                " 1 1 0 -1 " + QByteArray::number(flags) + " 0 0 0 0 0 0 0 0 20 0 1 0 " +
                QByteArray::number(startTicks) + " 7897088 455");
        put(folder + QStringLiteral("/environ"), environ);
    }

    // The test's files belong to the user who runs it, so any other uid should find no processes
    // here.
    ProcTable table(uid_t uid = ::getuid()) const { return ProcTable(m_root.path(), uid); }
    QString root() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
};

// Of these only 101 and 103 remain. Zombies (Z), dead processes (X), the kernel thread, process 1,
// a folder whose name is no number and a folder without a stat file all drop out.
TEST_F(ProcTree, ListsTheUsersLiveProcessesOnly)
{
    process(101, 'S', "A=1");
    process(102, 'Z', "A=1");
    process(103, 'R', "A=1");
    process(104, 'X', "A=1");
    process(106, 'S', "", 0x208040); // a kernel thread
    process(1, 'S', "A=1");
    put(root() + QStringLiteral("/self-not-a-pid/stat"), "1 (x) S");
    QDir().mkpath(root() + QStringLiteral("/105"));

    std::optional<QList<int>> pids = table().pids();
    ASSERT_TRUE(pids);
    // Sorted because the order in which a folder is listed is not part of the check.
    std::sort(pids->begin(), pids->end());
    EXPECT_EQ(*pids, (QList<int>{101, 103}));

    EXPECT_EQ(table(::getuid() + 1).pids(), QList<int>()) << "another user's processes";
    // A table that cannot be read differs from one without processes: the sweep keeps passing for
    // the first and may answer empty for the second.
    EXPECT_EQ(ProcTable(root() + QStringLiteral("/missing"), ::getuid()).pids(), std::nullopt);
}

TEST_F(ProcTree, ReadsTheEnvironmentOrTellsTheProcessIsGone)
{
    // The text has 28 bytes, so a length of 29 takes in the literal's closing zero byte and both
    // entries end with one.
    process(101, 'S', QByteArray("A=1\0VELQUARIN_HOST_SESSION=x", 29));
    ProcTable procfs = table();
    const ProcessEnvironment read = procfs.environment(101);
    EXPECT_EQ(read.state, ProcessEnvironment::State::Entries);
    EXPECT_EQ(read.entries, (QList<QByteArray>{"A=1", "VELQUARIN_HOST_SESSION=x"}));

    // No such folder, and (the probe asks the real system) no such process: gone.
    EXPECT_EQ(procfs.environment(0x3ffffffe).state, ProcessEnvironment::State::Gone);
}

TEST_F(ProcTree, ReadsWhereAProcessHangsAndWhenItStarted)
{
    process(101, 'S', "A=1", 0x400100, 77, 237233);
    // The parent is there but the start time is missing, and half an origin is not returned.
    put(root() + QStringLiteral("/102/stat"), "102 (short) S 1 1");
    ProcTable procfs = table();

    const std::optional<ProcessOrigin> origin = procfs.origin(101);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->parent, 77);
    // The record counts in clock ticks. At 100 ticks a second, 237233 of them are 2372.33 s.
    EXPECT_EQ(origin->started, std::chrono::nanoseconds(1s) * 237233 / ::sysconf(_SC_CLK_TCK));
    EXPECT_EQ(procfs.origin(102), std::nullopt) << "a record cut short";
    EXPECT_EQ(procfs.origin(103), std::nullopt) << "no such process";
}

TEST(ProcessTableSystem, SweepsARealMarkedProcessAndLeavesOthers)
{
    ProcessTable& system = ProcessTable::system();
    // A fresh marker for each run keeps processes left from another run from matching.
    const LaunchMark launch{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                            system.now()};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELQUARIN_HOST_SESSION"), launch.marker);
    QProcess marked;
    marked.setProcessEnvironment(environment);
    marked.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    QProcess other;
    // The first process has its own copy of the environment, so this changes only the second. Its
    // value is the marker plus one character and must not match.
    environment.insert(QStringLiteral("VELQUARIN_HOST_SESSION"), launch.marker + QLatin1Char('0'));
    other.setProcessEnvironment(environment);
    other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(marked.waitForStarted() && other.waitForStarted());
    // Just started, a program shows no environment until the kernel has set it up.
    for (const QProcess* process : {&marked, &other}) {
        ASSERT_TRUE(waitUntil(
            [&] { return !system.environment(int(process->processId())).entries.isEmpty(); }));
    }

    const std::optional<QList<int>> pids = system.pids();
    ASSERT_TRUE(pids);
    EXPECT_TRUE(pids->contains(int(marked.processId())));
    // The table lists the host as well. Sparing it is the task of the sweep.
    EXPECT_TRUE(pids->contains(self()));
    // This is a single pass that kills nothing, so both processes must still be running for the
    // real sweep below.
    EXPECT_EQ(Sweep::marked(launch, std::nullopt, system).pids,
              QList<int>{int(marked.processId())});

    const Sweep::Result result = awaitTask(Sweep::sweep(launch, std::nullopt));

    EXPECT_TRUE(result.empty);
    // The process may still be listed in the pass after its kill and be counted again, so the
    // exact number is open.
    EXPECT_GE(result.killed, 1);
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended.
    ASSERT_TRUE(marked.state() == QProcess::NotRunning || marked.waitForFinished());
    EXPECT_EQ(marked.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

// ssh-agent in the foreground, as a desktop session runs it: it makes itself not dumpable, so
// that its environment cannot be read by its own user.
class SshAgent
{
public:
    explicit SshAgent(const QString& socket)
    {
        // With -D the agent does not fork into the background, so the id that QProcess knows stays
        // that of the agent itself.
        m_process.start(QStringLiteral("ssh-agent"),
                        {QStringLiteral("-D"), QStringLiteral("-a"), socket});
    }
    ~SshAgent()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Running, and past the point where it closed itself to others.
    bool ready()
    {
        // The first full line of output serves as the sign that the agent is set up.
        return m_process.waitForStarted() &&
               waitUntil([this] { return m_process.canReadLine(); }, 60'000);
    }
    // Meaningful only while the agent runs, so tests call ready() first.
    int pid() const { return int(m_process.processId()); }

private:
    QProcess m_process;
};

TEST(ProcessTableSystem, AnUnreadableProcessCountsOnlyWhenItCouldBeTheLaunchs)
{
    if (::getuid() == 0)
        GTEST_SKIP() << "root reads every process's environment";
    ProcessTable& system = ProcessTable::system();
    QTemporaryDir sockets;
    SshAgent desktops(sockets.filePath(QStringLiteral("desktop")));
    ASSERT_TRUE(desktops.ready());
    ASSERT_EQ(system.environment(desktops.pid()).state, ProcessEnvironment::State::Unreadable);
    const std::optional<ProcessOrigin> started = system.origin(desktops.pid());
    ASSERT_TRUE(started);
    // As a child of the host the agent would have to be waited for. Only its age can excuse it.
    EXPECT_EQ(started->parent, self());
    // Starts are counted in ticks: the launch comes in a later one.
    ASSERT_TRUE(waitUntil([&] { return system.now() > started->started; }));
    // A launch in the same tick as the agent's start would count the agent in, which is why the
    // clock had to move on first.
    const LaunchMark launch{QUuid::createUuid().toString(QUuid::WithoutBraces), system.now()};

    // A sweep, not one pass: the programs that start beside the test (others of the run) show
    // no environment for a moment.
    EXPECT_TRUE(awaitTask(Sweep::sweep(launch, std::nullopt)).empty)
        << "an ssh-agent older than the launch is not one of its processes";

    SshAgent agents(sockets.filePath(QStringLiteral("agents")));
    ASSERT_TRUE(agents.ready());
    // One pass is enough here: complete stays false while some process can be neither read nor
    // ruled out. A whole sweep would wait for its deadline.
    EXPECT_FALSE(Sweep::marked(launch, std::nullopt, system).complete)
        << "one started since under the host may be one of the agent's, unread";
}

} // namespace
