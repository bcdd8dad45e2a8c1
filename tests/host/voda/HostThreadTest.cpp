#include "host/voda/HostThread.h"
#include "client/async/Clock.h"
#include "host/HostError.h"
#include "host/link/VudiLink.h"
#include "host/signing/InstallationKey.h"
#include "host/voda/VodaHost.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/WaitUntil.h"

#include <gmock/gmock.h>

namespace {

// The host on its own thread, signed in against the fake server on the test's thread.
class HostThreadTest : public testing::Test
{
protected:
    HostState state(bool accepted) const
    {
        HostState state(vudi.originText(), InstallationKey());
        if (!accepted)
            return state;
        state.deviceId = QStringLiteral("device-1");
        state.deviceName = QStringLiteral("Desk");
        state.accessToken = QStringLiteral("access-1");
        state.accessExpiresAt = Clock::system().wallTime().addSecs(900);
        state.refreshToken = QStringLiteral("refresh-1");
        state.confirmedAt = Clock::system().wallTime();
        return state;
    }

    std::unique_ptr<HostThread> makeThread(bool accepted = true)
    {
        auto link = std::make_unique<VudiLink>(state(accepted), store, Clock::system(), false,
                                               vudi.clientTls());
        return std::make_unique<HostThread>(std::move(link), QStringLiteral("0.1.0 test-host1"),
                                            Session::Factory());
    }

    ScopedHostHome home;
    FakeVudi vudi;
    MemorySecretStore store;
};

TEST_F(HostThreadTest, RunsTheHostOnItsOwnNamedThread)
{
    const auto thread = makeThread();
    QString name;
    bool elsewhere = false;
    thread->run([&](VodaHost&) {
        name = QThread::currentThread()->objectName();
        elsewhere = QThread::currentThread() != qApp->thread();
    });
    EXPECT_EQ(name, QStringLiteral("velquarin.host"));
    EXPECT_TRUE(elsewhere);
    EXPECT_EQ(thread->status().connection, QStringLiteral("Not connected"));
}

TEST_F(HostThreadTest, EveryPublishedStatusReachesTheCallersThreadOnce)
{
    const auto thread = makeThread();
    QList<QThread*> receivedOn;
    QObject::connect(thread.get(), &HostThread::changed, thread.get(),
                     [&](const VodaHostStatus&) { receivedOn.append(QThread::currentThread()); });
    thread->run([](VodaHost& host) {
        host.publish();
        host.publish();
    });
    ASSERT_TRUE(waitUntil([&] { return receivedOn.size() == 2; }));
    EXPECT_THAT(receivedOn, testing::Each(qApp->thread()));
}

TEST_F(HostThreadTest, ShutdownWithoutSessionsIsClean)
{
    const auto thread = makeThread();
    EXPECT_TRUE(awaitTask(thread->shutdown(std::chrono::seconds(10))));
}

TEST_F(HostThreadTest, AFailedConstructionIsRethrownAndLeavesNothingRunning)
{
    try {
        makeThread(false);
        FAIL() << "an unaccepted sign-in built a host";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("not_accepted"));
    }
    // The failed start left nothing behind that keeps the next host from starting.
    EXPECT_NO_THROW(makeThread());
}

} // namespace
