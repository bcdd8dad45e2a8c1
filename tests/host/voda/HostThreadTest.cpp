/*
 * Exercises the host while it runs on a thread of its own: work sent to it, statuses coming back,
 * shutdown and a failed start. The fixture holds a temporary home, a fake server, a secret store
 * and a manual clock, and makeThread builds a link on them and waits until the host is up. Tests
 * reach the host only through HostThread, by post, run or runTask, and wait for results with
 * awaitTask, waitUntil or a started task. Objects shared with the host's thread are read after
 * such a wait or while that thread is held.
 */
#include "host/voda/HostThread.h"
#include "client/async/Clock.h"
#include "host/HostError.h"
#include "host/link/VudiLink.h"
#include "host/session/SessionMeta.h"
#include "host/signing/InstallationKey.h"
#include "host/store/HostPaths.h"
#include "host/voda/VodaHost.h"
#include "tests/host/LinkFixture.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/host/voda/RecordingSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <atomic>
#include <gmock/gmock.h>
#include <qcorotimer.h>
#include <semaphore>

namespace {

// The host on its own thread, signed in against the fake server on the test's thread. The
// shutdown's time-out on the test's side runs in virtual time.
class HostThreadTest : public testing::Test
{
protected:
    // An unaccepted state has just the server and a key, without device or tokens; the test of a
    // failed start depends on that.
    HostState state(bool accepted) const
    {
        HostState state(vudi.originText(), InstallationKey());
        if (!accepted)
            return state;
        state.deviceId = QStringLiteral("device-1");
        state.deviceName = QStringLiteral("Desk");
        state.accessToken = QStringLiteral("access-1");
        // Uses the system clock because the link is given the same one; the token is then 15
        // minutes from expiry when the host starts.
        state.accessExpiresAt = Clock::system().wallTime().addSecs(900);
        state.refreshToken = QStringLiteral("refresh-1");
        state.confirmedAt = Clock::system().wallTime();
        return state;
    }

    std::unique_ptr<HostThread> makeThread(bool accepted = true,
                                           Session::Factory factory = Session::Factory())
    {
        // The link runs on real time and only HostThread::create gets the manual clock, so
        // advancing that clock does not age the tokens.
        auto link = std::make_unique<VudiLink>(state(accepted), store, Clock::system(), false,
                                               vudi.clientTls());
        return awaitTask(HostThread::create(std::move(link), QStringLiteral("0.1.0 test-host1"),
                                            std::move(factory), clock));
    }

    // Sessions of this sign-in stored on disk, each reporting `clean` when shut down.
    Session::Factory storedSessions(int count, bool clean)
    {
        // The folders are written at once, while the returned factory is used later. Call this
        // before the host is created, as the argument of makeThread does, or the host will find no
        // sessions at its start.
        for (int i = 0; i < count; ++i) {
            SessionMeta meta;
            meta.format = 1;
            meta.chatId = QStringLiteral("chat-%1").arg(i);
            meta.workspaceId = QStringLiteral("w1");
            meta.cwd = home.root();
            meta.mode = QStringLiteral("direct");
            // Server and device repeat the values in state(), which makes the records belong to
            // this sign-in.
            meta.server = vudi.originText();
            meta.deviceId = QStringLiteral("device-1");
            const QString folder = home.file(QStringLiteral("sessions/") + meta.chatId);
            QDir().mkpath(folder);
            HostPaths::write(meta.encode(), folder + QStringLiteral("/meta.json"));
        }
        // Captures clean by value, since the factory outlives this call.
        return [clean](SessionHost&, SessionMeta meta, bool) -> std::shared_ptr<Session> {
            auto session = std::make_shared<RecordingSession>(std::move(meta));
            // With report set, the session answers a shutdown at once, so the test needs no
            // further step to let it end.
            session->report = clean;
            return session;
        };
    }

    // The tests hold their hosts in local variables, which are destroyed before these members, so
    // the store and the clock outlive each host that was given them.
    ScopedHostHome home;
    FakeVudi vudi;
    MemorySecretStore store;
    ManualClock clock;
};

TEST_F(HostThreadTest, RunsTheHostOnItsOwnNamedThread)
{
    const auto thread = makeThread();
    QString name;
    bool elsewhere = false;
    // Capturing locals by reference is fine because awaitTask returns only after the work has
    // ended; that wait also makes reading them afterwards free of races.
    awaitTask(thread->run([&](VodaHost&) {
        name = QThread::currentThread()->objectName();
        elsewhere = QThread::currentThread() != qApp->thread();
    }));
    EXPECT_EQ(name, QStringLiteral("velquarin.host"));
    EXPECT_TRUE(elsewhere);
    EXPECT_EQ(thread->status().connection, QStringLiteral("Not connected"));

    // An exception thrown on the host's thread must reach whoever awaits the task, with its code
    // intact.
    auto failing = thread->run(
        [](VodaHost&) { throw HostError(QStringLiteral("forbidden"), QStringLiteral("No.")); });
    try {
        awaitTask(std::move(failing));
        FAIL() << "the work's error was lost";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("forbidden"));
    }
}

TEST_F(HostThreadTest, EveryPublishedStatusReachesTheCallersThreadOnce)
{
    const auto thread = makeThread();
    QList<QThread*> receivedOn;
    // The third argument is the context object: its thread decides where the lambda runs, which is
    // what the test examines.
    QObject::connect(thread.get(), &HostThread::changed, thread.get(),
                     [&](const VodaHostStatus&) { receivedOn.append(QThread::currentThread()); });
    // Both calls publish with nothing changed in between, so two signals must arrive: equal
    // statuses are not merged.
    thread->post([](VodaHost& host) {
        host.publish();
        host.publish();
    });
    ASSERT_TRUE(waitUntil([&] { return receivedOn.size() == 2; }));
    // Each() also holds for an empty list, so this check means something only after the size was
    // asserted above.
    EXPECT_THAT(receivedOn, testing::Each(qApp->thread()));
}

TEST_F(HostThreadTest, TheStatusIsTheOneTheHostPublishedLast)
{
    // A session folder this version cannot read: the host's very first status tells of it.
    QDir().mkpath(home.file(QStringLiteral("sessions/broken")));
    // Must be written before makeThread, because the host reports the folder in its first status.
    HostPaths::write("not json", home.file(QStringLiteral("sessions/broken/meta.json")));
    const auto thread = makeThread();
    // Read without waiting for a signal: the first status has to be cached by the time creation
    // completes.
    ASSERT_TRUE(thread->status().lastError.has_value());
    EXPECT_TRUE(thread->status().lastError->startsWith(QStringLiteral("1 session folder(s)")));

    QList<VodaHostStatus> received;
    QObject::connect(thread.get(), &HostThread::changed, thread.get(),
                     [&](const VodaHostStatus& status) {
                         // Already cached when the signal comes.
                         EXPECT_EQ(thread->status(), status);
                         received.append(status);
                     });
    // Returns without waiting for the host, hence the wait for a signal below.
    thread->stop();
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(thread->status(), received.last());
    EXPECT_EQ(thread->status().connection, QStringLiteral("Stopped"));
    // The message about the unreadable folder has been replaced, not kept alongside.
    EXPECT_EQ(thread->status().lastError, QStringLiteral("Stopped"));
}

TEST_F(HostThreadTest, ShutdownWithoutSessionsIsClean)
{
    const auto thread = makeThread();
    // The manual clock is never advanced here, so the ten seconds cannot run out and the answer
    // comes from the host itself.
    EXPECT_TRUE(awaitTask(thread->shutdown(std::chrono::seconds(10))));
}

TEST_F(HostThreadTest, ShutdownAnswersWhatTheHostReportsAndEndsHosting)
{
    const struct
    {
        const char* name;
        int sessions;
        bool clean;
    } rows[] = {
        {"no sessions", 0, true},
        {"every agent gone", 2, true},
        {"an agent left a process", 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row stored. The second row leaves chat-0 and chat-1, and the
        // third rewrites only chat-0, so without this it would start with two sessions instead of
        // one.
        QDir(home.path()).removeRecursively();
        const auto thread = makeThread(true, storedSessions(row.sessions, row.clean));
        ASSERT_EQ(thread->status().sessions.size(), row.sessions);

        // Both requests are made before either is awaited: a second shutdown must share the first
        // one's answer.
        auto first = thread->shutdown(std::chrono::seconds(10));
        auto second = thread->shutdown(std::chrono::seconds(10));
        EXPECT_EQ(awaitTask(std::move(first)), row.clean);
        EXPECT_EQ(awaitTask(std::move(second)), row.clean);
        // The teardown's status came before the answer.
        EXPECT_EQ(thread->status().connection, QStringLiteral("Stopped"));
        EXPECT_TRUE(thread->status().sessions.isEmpty());

        bool ran = false;
        // Posted work has no one to tell and is dropped silently, while run must fail with a code.
        // The flag is read only after run has answered.
        thread->post([&](VodaHost&) { ran = true; });
        try {
            awaitTask(thread->run([&](VodaHost&) { ran = true; }));
            ADD_FAILURE() << "work ran after shutdown";
        } catch (const HostError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("device_offline"));
        }
        EXPECT_FALSE(ran);
    }
}

TEST_F(HostThreadTest, NothingWaitsForABusyHostThread)
{
    const auto thread = makeThread();
    const VodaHostStatus before = thread->status();
    // One semaphore tells the test that the host's thread is inside the work, the other keeps it
    // there.
    std::binary_semaphore entered(0);
    std::binary_semaphore release(0);
    // Atomic because the host's thread writes it while the test's thread may read it.
    std::atomic<bool> busy = true;
    thread->post([&](VodaHost&) {
        entered.release();
        // The bound only ends a faulty build that waits for this thread; it measures nothing.
        release.try_acquire_for(std::chrono::seconds(60));
        busy = false;
    });
    // Without this wait the calls below could happen before the host is busy, and the test would
    // prove nothing.
    entered.acquire();

    EXPECT_EQ(thread->status(), before);
    thread->stop();
    thread->stopAll();
    bool ran = false;
    // Queued behind the blocked work. It is asked for before the shutdown, so it still has to run
    // once the host is free.
    auto work = thread->run([&](VodaHost&) { ran = true; });
    auto answer = thread->shutdown(std::chrono::seconds(10));
    // Comes after the shutdown call, whose ten seconds count from the clock's reading at that
    // time. The time-out then yields false although the host has not answered.
    clock.advance(std::chrono::seconds(10));
    EXPECT_FALSE(awaitTask(std::move(answer)));
    // Shows that the answer came from the time-out and not from the host getting free.
    EXPECT_TRUE(busy);
    EXPECT_FALSE(ran);

    // Once free, the host catches up with what was queued, shutdown included.
    release.release();
    awaitTask(std::move(work));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(
        waitUntil([&] { return thread->status().connection == QStringLiteral("Stopped"); }));
}

TEST_F(HostThreadTest, ATaskRunsOnTheHostsThreadAndAnswersOnceItEnds)
{
    const auto thread = makeThread();
    QThread* ranOn = nullptr;
    // Shared, so that the task and the later posted work keep the latch alive whichever ends last.
    auto gate = std::make_shared<Latch>();
    // A capturing coroutine lambda: the thread keeps it until its task has ended.
    auto waiting = start(thread->runTask([gate, &ranOn](VodaHost&) -> QCoro::Task<void> {
        // The thread is noted after the wait, so the check covers where the coroutine resumes and
        // not merely where it started.
        co_await gate->wait();
        ranOn = QThread::currentThread();
    }));
    // The task must still be pending after this short wait, as nothing has opened the latch yet.
    EXPECT_FALSE(waiting->finish(50));
    thread->post([gate](VodaHost&) { gate->open(); });
    ASSERT_TRUE(waiting->finish());
    EXPECT_NO_THROW(waiting->result());
    EXPECT_NE(ranOn, qApp->thread());

    auto failing = start(thread->runTask([](VodaHost&) -> QCoro::Task<void> {
        // Suspends first, so that the error is thrown from a resumed coroutine and not during the
        // initial call.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw HostError(QStringLiteral("sync_failed"), QStringLiteral("Not yet."));
    }));
    ASSERT_TRUE(failing->finish());
    EXPECT_EQ(hostErrorOf(*failing).code(), QStringLiteral("sync_failed"));
}

TEST_F(HostThreadTest, TasksLeftUnfinishedByTheHostsEndAnswerThatHostingStopped)
{
    const auto thread = makeThread();
    bool finished = false;
    QObject::connect(thread.get(), &HostThread::finished, [&] { finished = true; });
    auto never = std::make_shared<Latch>();
    auto stranded =
        start(thread->runTask([never](VodaHost&) -> QCoro::Task<void> { co_await never->wait(); }));
    EXPECT_FALSE(thread->isFinished());

    // Clean although a task is still suspended: unfinished tasks do not count against the answer.
    EXPECT_TRUE(awaitTask(thread->shutdown(std::chrono::seconds(10))));
    ASSERT_TRUE(stranded->finish());
    EXPECT_EQ(hostErrorOf(*stranded).code(), QStringLiteral("device_offline"));
    EXPECT_TRUE(thread->isFinished());
    EXPECT_TRUE(finished);

    // A task handed over after the end is answered with the same error instead of staying pending
    // forever.
    auto late = start(thread->runTask([](VodaHost&) -> QCoro::Task<void> { co_return; }));
    ASSERT_TRUE(late->finish());
    EXPECT_EQ(hostErrorOf(*late).code(), QStringLiteral("device_offline"));

    // The stranded task ends at last, so that nothing of it outlives the test; its late
    // outcome changes no answer.
    never->open();
    EXPECT_EQ(hostErrorOf(*stranded).code(), QStringLiteral("device_offline"));
}

TEST_F(HostThreadTest, AFailedConstructionIsRethrownAndLeavesNothingRunning)
{
    try {
        // The error surfaces here because makeThread awaits the creation, so no host object is
        // returned.
        makeThread(false);
        FAIL() << "an unaccepted sign-in built a host";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("not_accepted"));
    }
    // The failed start left nothing behind that keeps the next host from starting.
    EXPECT_NO_THROW(makeThread());
}

} // namespace
