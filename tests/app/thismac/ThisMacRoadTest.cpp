/*
 * Drives the whole application, not ThisMac alone, against a fake server and device, and checks
 * the outcome from several sides: mac's state, the tray menu, the window, and what the server and
 * device received. A relaunch is played by quitting, destroying the app and building a new one,
 * while the fixture's fakes and stored data live on. Counts of requests, hellos and clients
 * therefore add up over both runs, which is how the tests tell a resumed sign-in from a new one.
 * The second test repeats the start with the server's clock far ahead.
 */
#include "app/shell/VelquarinVodaApp.h"
#include "app/thismac/ThisMac.h"
#include "app/workspace/Workspace.h"
#include "host/voda/HostThread.h"
#include "tests/app/thismac/ThisMacAppFixture.h"

#include <QAction>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>

namespace ThisMacRoadTestLocal {

using namespace std::chrono_literals;

// The whole road a person takes, through the application's own controller: device sign-in
// against the fake server, approval there, acceptance, hosting, a folder that is a real git
// repository with both grants, Vudi starting a session in it, Quit, and a relaunch.
class ThisMacRoadTest : public ThisMacAppFixture
{
protected:
    // Called again after the earlier app is destroyed, this is the relaunch: the app is new, but
    // the services and hosting settings come from the same fixture.
    std::unique_ptr<VelquarinVodaApp> launchApp()
    {
        auto app = std::make_unique<VelquarinVodaApp>(services(), hosting());
        app->start();
        return app;
    }

    // Signs in to the fake server: the code, the browser page, the approval; then accepts.
    void signInAndAccept(ThisMac& mac, const QString& name)
    {
        mac.begin(server.originText());
        ASSERT_TRUE(waitUntil([&] { return mac.signIn() && mac.signIn()->grant; }));
        EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(device.verificationPage(true))});
        // Approved before the clock moves, so the poll that the five seconds let through already
        // finds the approval. The clock is the test's own, so no real time is spent waiting.
        device.approve();
        signInClock.advance(5s);
        ASSERT_TRUE(waitUntil([&] { return mac.signIn() && mac.signIn()->account; }))
            << mac.error().value_or(QString()).toStdString();
        // The name has to be set between approval and acceptance, because accept() is what puts it
        // to use.
        mac.setSignInName(name);
        awaitTask(mac.accept());
        ASSERT_NE(mac.host(), nullptr) << mac.error().value_or(QString()).toStdString();
    }

    // The frames the host sent with this type.
    QList<QJsonObject> framesOf(const QString& type) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject& frame : device.frames())
            if (frame.value(QLatin1String("type")).toString() == type)
                found.append(frame);
        return found;
    }
};

TEST_F(ThisMacRoadTest, FromSignInToHostingAFolderAndAgainAfterARelaunch)
{
    std::unique_ptr<VelquarinVodaApp> app = launchApp();
    ThisMac& mac = app->thisMac();
    // Looks the action up again at each call, so it reads the menu as it is now; a line that does
    // not exist gives an empty string.
    const auto menuLine = [&app](int line) {
        auto* action = app->trayIcon()->contextMenu()->findChild<QAction*>(
            QStringLiteral("this-mac-status-%1").arg(line));
        return action ? action->text() : QString();
    };
    EXPECT_EQ(menuLine(0), QStringLiteral("This computer is not hosting Voda work"));

    ASSERT_NO_FATAL_FAILURE(signInAndAccept(mac, QStringLiteral("Ana's desk")));
    ASSERT_TRUE(waitUntil([&] { return mac.status().online; }));
    EXPECT_EQ(device.hellos().size(), 1);
    EXPECT_EQ(mac.state()->deviceName, QStringLiteral("Ana's desk"));

    // A folder with both grants.
    const QString repo = repository(QStringLiteral("trip-planner"));
    // The chooser stands in for the folder dialog and must know its answer before addFolder()
    // asks.
    chooser.next = repo;
    awaitTask(mac.addFolder());
    ASSERT_EQ(mac.state()->folders.size(), 1) << mac.error().value_or(QString()).toStdString();
    // A copy taken before either grant is given. Both set() calls pass it, and nullopt leaves the
    // other grant as it is, so the second call must not undo the first; the two checks at the
    // server show that both hold.
    const HostState::Folder folder = mac.state()->folders.first();
    EXPECT_EQ(folder.path, repo);
    awaitTask(mac.set(folder, true, std::nullopt));
    awaitTask(mac.set(folder, std::nullopt, true));
    EXPECT_EQ(mac.error(), std::nullopt);
    const QJsonObject atVudi = device.workspaces().value(folder.id);
    EXPECT_EQ(atVudi.value(QStringLiteral("gitRoot")).toString(), repo);
    EXPECT_TRUE(atVudi.value(QStringLiteral("appControl")).toBool());
    EXPECT_TRUE(atVudi.value(QStringLiteral("tavroDelegation")).toBool());
    // The server knowing the grants is not enough: the running host must have taken them up as
    // well before a session is started in the folder.
    ASSERT_TRUE(waitUntil([&] {
        return mac.status().folders.size() == 1 && mac.status().folders.first().folder.appControl &&
               mac.status().folders.first().folder.tavroDelegation;
    }));

    // Vudi opens a session of a chat in it.
    ASSERT_TRUE(device.send({{QStringLiteral("type"), QStringLiteral("rpc.req")},
                             {QStringLiteral("id"), QStringLiteral("start-1")},
                             {QStringLiteral("method"), QStringLiteral("session/start")},
                             {QStringLiteral("chatId"), QStringLiteral("chat-1")},
                             {QStringLiteral("params"),
                              QJsonObject{{QStringLiteral("workspaceId"), folder.id},
                                          {QStringLiteral("mode"), QStringLiteral("direct")}}}}));
    // Starting a session in a real repository may take a while, so this wait gets twenty seconds.
    ASSERT_TRUE(waitUntil([&] { return !framesOf(QStringLiteral("rpc.res")).isEmpty(); }, 20'000));
    EXPECT_TRUE(framesOf(QStringLiteral("rpc.res")).first().value(QStringLiteral("ok")).toBool())
        << QJsonDocument(framesOf(QStringLiteral("rpc.res")).first()).toJson().constData();
    ASSERT_TRUE(waitUntil([&] { return mac.status().sessions.size() == 1; }));
    EXPECT_EQ(mac.status().sessions.first().folder, folder.name);
    EXPECT_EQ(menuLine(0), QStringLiteral("Ana's desk \u00b7 Online"));
    // The session exists but has no prompt to work on, so it counts as a session and not as
    // running.
    EXPECT_EQ(menuLine(1), QStringLiteral("0 running \u00b7 1 sessions"));
    app->openWindow(QStringLiteral("this-mac"));
    QWidget* window = app->window(QStringLiteral("this-mac"));
    ASSERT_NE(window, nullptr);
    auto* connection = window->findChild<QLabel*>(QStringLiteral("this-mac-connection"));
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->text(), QStringLiteral("Online"));
    // The picture is kept next to the test binary, so it can be looked at after the run.
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(window->grab().save(shots + QStringLiteral("/this-mac-hosting.png")));

    // Quit shuts the host down cleanly.
    bool ready = false;
    // Connected before quit(), or the signal could pass unnoticed.
    QObject::connect(app.get(), &VelquarinVodaApp::quitReady, [&] { ready = true; });
    awaitTask(app->quit());
    EXPECT_TRUE(ready);
    // mac is a reference into app, so these checks must come before app.reset().
    EXPECT_EQ(mac.error(), std::nullopt);
    EXPECT_EQ(mac.host(), nullptr);
    EXPECT_EQ(mac.status(), VodaHostStatus());
    // The first connection has to be closed at the device before the relaunch, so that the next
    // client and hello belong to the new run.
    ASSERT_TRUE(device.channel()->lastClient()->waitForDisconnected());
    app.reset();

    // A relaunch hosts again without a sign-in, and its hello carries the session in the folder.
    app = launchApp();
    ThisMac& again = app->thisMac();
    ASSERT_TRUE(waitUntil([&] { return again.status().online; }))
        << again.error().value_or(QString()).toStdString();
    EXPECT_EQ(again.signIn(), std::nullopt);
    // Still the one request from the first run: the relaunch did not ask for a new code.
    EXPECT_EQ(server.requestsTo(u"/api/voda/device/authorize").size(), 1);
    // One hello for each run; the last one is the relaunch's.
    ASSERT_EQ(device.hellos().size(), 2);
    const QJsonArray sessions = device.hellos().last().value(QStringLiteral("sessions")).toArray();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().toObject().value(QStringLiteral("chatId")).toString(),
              QStringLiteral("chat-1"));
    EXPECT_EQ(sessions.first()
                  .toObject()
                  .value(QStringLiteral("folder"))
                  .toObject()
                  .value(QStringLiteral("workspaceId"))
                  .toString(),
              folder.id);
    EXPECT_EQ(again.state()->folders.size(), 1);
    awaitTask(app->quit());
}

TEST_F(ThisMacRoadTest, WithVudisClockFarAheadTheHostIsOnlineAtItsFirstHandshakeAndAfterARelaunch)
{
    // Beyond the time Vudi allows a signature: only Vudi's clock makes a handshake it accepts.
    device.setClock([] {
        // Computed at each call, so the server's clock keeps running, ahead by a constant amount,
        // rather than standing still.
        return QDateTime::currentDateTimeUtc().addSecs(
            (FakeVudiDevice::signatureWindow + 100s).count());
    });
    std::unique_ptr<VelquarinVodaApp> app = launchApp();
    ASSERT_NO_FATAL_FAILURE(signInAndAccept(app->thisMac(), QStringLiteral("Ana's desk")));
    ASSERT_TRUE(waitUntil([&] { return app->thisMac().status().online; }, 10'000));
    // One client means the first handshake was accepted: a refused one followed by a retry would
    // have made two.
    EXPECT_EQ(device.channel()->clients().size(), 1);
    EXPECT_EQ(device.clockRefusals().size(), 0);
    awaitTask(app->quit());
    app.reset();

    app = launchApp();
    ASSERT_TRUE(waitUntil([&] { return app->thisMac().status().online; }, 10'000));
    // One more than before the relaunch, so the second run also got through at its first attempt.
    EXPECT_EQ(device.channel()->clients().size(), 2);
    EXPECT_EQ(device.clockRefusals().size(), 0);
    awaitTask(app->quit());
}

} // namespace ThisMacRoadTestLocal
