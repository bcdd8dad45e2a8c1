/*
 * Runs a whole device sign-in on a link that lives on its own QThread, while the test's thread
 * serves the fake replies. The coroutine authorizes, redeems, renames and calls, then leaves its
 * findings in a shared Outcome. The test polls that outcome's flag, copies the link's state, stops
 * the thread and only then checks. Replies are registered before the thread starts, and the state
 * is read before the thread ends, because the link is deleted with it.
 */
#include "client/async/Clock.h"
#include "host/link/VudiLink.h"
#include "host/store/HostPaths.h"
#include "tests/host/LinkFixture.h"
#include "tests/support/AwaitTask.h"

#include <QThread>
#include <atomic>

namespace {

const QString workspacesPath = QStringLiteral("/api/voda/device/workspaces");

// What the sign-in on the link's thread came to; written there, read here once `done` is set.
struct Outcome
{
    QThread* ranOn = nullptr;
    QJsonObject answer;
    QString error;
    // Stored last and loaded first: a reader that sees true also sees the plain fields written
    // before it, so they need no lock.
    std::atomic<bool> done = false;
};

// Both parameters are copied into the coroutine frame, so the outcome outlives a test that returns
// early on a failed assertion.
QCoro::Task<void> signInAndCall(VudiLink* vudiLink, std::shared_ptr<Outcome> outcome)
{
    const QString version = QString::fromUtf8("0.1.0 host");
    const std::optional<QString> name = QString::fromUtf8("Studio");
    const QString method = QString::fromUtf8("GET");
    // No one awaits this task, so an exception has to end here as text. Whichever step throws, the
    // later ones are skipped and `done` is still set.
    try {
        const Grant grant = co_await vudiLink->authorize(version);
        co_await vudiLink->redeem(grant);
        // The sign-in's token has 30 s left: the rename refreshes it first.
        co_await vudiLink->confirm(name);
        outcome->answer = co_await vudiLink->device(method, workspacesPath);
    } catch (const std::exception& error) {
        outcome->error = QString::fromUtf8(error.what());
    }
    outcome->ranOn = QThread::currentThread();
    outcome->done = true;
}

TEST_F(LinkFixture, SignsInAndCallsFromItsOwnThread)
{
    vudi.on("POST", "/api/voda/device/authorize",
            FakeReply::json(
                200, QJsonObject{{QStringLiteral("device_voda"), QStringLiteral("device-code-1")},
                                 {QStringLiteral("user_voda"), QStringLiteral("WXYZ")},
                                 {QStringLiteral("interval"), 0}}));
    QJsonObject issued = tokens("access-1", "refresh-1", 30);
    // "Desk" differs from the "Studio" of the PATCH reply, so the final name shows that the rename
    // reached the state.
    issued.insert(QStringLiteral("device"),
                  QJsonObject{{QStringLiteral("id"), QStringLiteral("device-7")},
                              {QStringLiteral("name"), QStringLiteral("Desk")}});
    vudi.on("POST", "/api/voda/device/token", FakeReply::json(200, issued));
    vudi.on("PATCH", "/api/voda/device",
            FakeReply::json(200, QJsonObject{{QStringLiteral("device"),
                                              QJsonObject{{QStringLiteral("name"),
                                                           QStringLiteral("Studio")}}}}));
    vudi.on("POST", "/api/voda/device/refresh",
            FakeReply::json(200, tokens("access-2", "refresh-2")));
    vudi.on("GET", workspacesPath, [](const FakeRequest& request) {
        return request.header("authorization") == "Bearer access-2"
                   ? FakeReply::json(200, QJsonObject{{QStringLiteral("workspaces"), 2}})
                   : FakeReply::error(401, QStringLiteral("Stale."),
                                      QStringLiteral("invalid_device_token"));
    });

    QThread hostThread;
    hostThread.setObjectName(QStringLiteral("velquarin.host"));
    // It has no parent, since moveToThread() refuses an object that has one; the finished
    // connection below deletes it instead.
    auto* vudiLink = new VudiLink(HostState(vudi.originText(), InstallationKey()), store,
                                  Clock::system(), true, vudi.clientTls());
    vudiLink->moveToThread(&hostThread);
    QObject::connect(&hostThread, &QThread::finished, vudiLink, &QObject::deleteLater);
    hostThread.start();

    const auto outcome = std::make_shared<Outcome>();
    // With the link as context, the lambda is queued to the link's thread rather than run here.
    QMetaObject::invokeMethod(vudiLink, [vudiLink, outcome] {
        [[maybe_unused]] auto running = signInAndCall(vudiLink, outcome);
    });
    // This thread serves the fake Vudi meanwhile, and never waits on the host's without a bound.
    const bool finished = waitUntil([&] { return outcome->done.load(); }, 20'000);
    const HostState state = vudiLink->state();
    // The thread is stopped before `finished` is asserted: a failed ASSERT returns at once, and
    // destroying a QThread that still runs aborts the program.
    hostThread.quit();
    ASSERT_TRUE(hostThread.wait(10'000));
    ASSERT_TRUE(finished);

    EXPECT_TRUE(outcome->error.isEmpty()) << outcome->error.toStdString();
    EXPECT_EQ(outcome->ranOn, &hostThread);
    EXPECT_EQ(outcome->answer.value(QStringLiteral("workspaces")).toInt(), 2);
    EXPECT_EQ(state.accessToken, QStringLiteral("access-2"));
    EXPECT_EQ(state.deviceName, QStringLiteral("Studio"));
    EXPECT_TRUE(state.accepted());
    EXPECT_EQ(awaitTask(HostPaths::load(store)), state);

    QStringList paths;
    for (const FakeRequest& request : vudi.requests())
        paths.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    // The exact list also rules out extra requests: one refresh, before the rename, serves the GET
    // too.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("POST /api/voda/device/authorize"),
                                  QStringLiteral("POST /api/voda/device/token"),
                                  QStringLiteral("POST /api/voda/device/refresh"),
                                  QStringLiteral("PATCH /api/voda/device"),
                                  QStringLiteral("GET /api/voda/device/workspaces")}));
}

} // namespace
