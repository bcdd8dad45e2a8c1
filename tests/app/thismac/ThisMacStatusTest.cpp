#include "client/async/TaskSlot.h"
#include "tests/app/thismac/ThisMacFixture.h"

#include <QPointer>
#include <semaphore>

namespace ThisMacStatusTestLocal {

class ThisMacStatusTest : public ThisMacFixture
{
protected:
    // Hosting three stored sessions: one running and busy, one busy only, one idle.
    void hostSessions()
    {
        for (const char* chat : {"chat-run", "chat-busy", "chat-idle"})
            storeSession(QString::fromLatin1(chat));
        flags = [this](RecordingSession& session) {
            session.isRunning = session.chatId() == QLatin1String("chat-run");
            session.prompts = session.chatId() == QLatin1String("chat-busy") ? 1 : 0;
            sessions.append(&session);
        };
        host();
    }

    // Runs `change` on the host's thread with its sessions, has the host publish, and returns
    // once that status has arrived here.
    void onHost(std::function<void()> change)
    {
        awaitTask(mac->host()->run([change](VodaHost& host) {
            change();
            host.publish();
        }));
    }

    // Returns once the folder sync that going online started has published what it changed.
    void settle()
    {
        awaitTask(mac->host()->runTask([](VodaHost& host) { return host.syncFolders(); }));
    }

    QList<RecordingSession*> sessions;
};

TEST_F(ThisMacStatusTest, CountsRunningAndBusySessionsAndNotifiesOnlyRealChanges)
{
    hostSessions();
    ASSERT_EQ(mac->status().sessions.size(), 3);
    EXPECT_EQ(mac->running(), 1);
    EXPECT_EQ(mac->busy(), 2);

    settle();
    SignalCount changed(mac.get(), &ThisMac::statusChanged);
    // The same status again: stored, not announced.
    onHost([] {});
    EXPECT_EQ(changed.size(), 0);

    // One session's busy flag is enough to redraw.
    onHost([this] {
        for (RecordingSession* session : sessions)
            if (session->chatId() == QLatin1String("chat-idle"))
                session->isStarting = true;
    });
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(mac->busy(), 3);
    EXPECT_EQ(mac->running(), 1);
    EXPECT_EQ(mac->status(), mac->host()->status());
}

TEST_F(ThisMacStatusTest, ACleanShutdownDropsTheHostAndEmptiesTheStatus)
{
    hostSessions();
    const QPointer<HostThread> thread = mac->host();
    awaitTask(mac->shutdown());

    EXPECT_EQ(mac->host(), nullptr);
    EXPECT_EQ(mac->status(), VodaHostStatus());
    EXPECT_EQ(mac->running(), 0);
    EXPECT_EQ(mac->busy(), 0);
    EXPECT_EQ(mac->error(), std::nullopt);
    // The sign-in stays; only hosting ended.
    EXPECT_TRUE(mac->accepted());
    EXPECT_TRUE(waitUntil([&] { return thread.isNull(); }));

    // Nothing left to shut down: not even the status is touched.
    SignalCount changed(mac.get(), &ThisMac::statusChanged);
    awaitTask(mac->shutdown());
    EXPECT_EQ(changed.size(), 0);
}

TEST_F(ThisMacStatusTest, AShutdownThatTimesOutWarnsAndTheOldHostsLateStatusIsDropped)
{
    hostSessions();
    std::binary_semaphore entered(0);
    std::binary_semaphore release(0);
    mac->host()->post([&](VodaHost&) {
        entered.release();
        // The bound only ends a faulty build that waits for this thread; it measures nothing.
        release.try_acquire_for(std::chrono::seconds(60));
    });
    entered.acquire();
    const QPointer<HostThread> thread = mac->host();

    bool done = false;
    runDetached(
        [](ThisMac& controller, bool& finished) -> QCoro::Task<void> {
            co_await controller.shutdown();
            finished = true;
        }(*mac, done),
        QStringLiteral("shutdown"));
    clock.advance(ThisMac::shutdownTimeout);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(mac->error(), QStringLiteral("Some of Pi's processes may still be running."));
    EXPECT_EQ(mac->host(), nullptr);
    EXPECT_EQ(mac->status(), VodaHostStatus());

    // The old host catches up, shuts down and publishes on its way out; none of it shows.
    SignalCount changed(mac.get(), &ThisMac::statusChanged);
    release.release();
    ASSERT_TRUE(waitUntil([&] { return thread.isNull(); }, 20'000));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(mac->status(), VodaHostStatus());
}

} // namespace ThisMacStatusTestLocal
