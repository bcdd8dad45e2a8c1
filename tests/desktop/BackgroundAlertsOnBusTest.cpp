/*
 * Plays one background alert from end to end. A chat that is running when alerts are enabled turns
 * idle and unread, a check then posts a notification, and a click on it selects the chat in the
 * workspace and shows the window again. The hand-off and the API client share one network setup
 * and clock, and a fake server and a fake notification service stand at the two ends. The order
 * counts: enable while the chat runs, change the server's answer, close the window, then check.
 */
#include "app/kit/ScreenRegistry.h"
#include "app/share/BackgroundAlerts.h"
#include "app/share/Handoff.h"
#include "app/sharing/SharingScreens.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "app/workspace/OpenChat.h"
#include "app/workspace/Workspace.h"
#include "client/api/Origin.h"
#include "client/api/VudiAPI.h"
#include "platform/NotificationCenter.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryPreferences.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace BackgroundAlertsOnBusTestLocal {

// Builds the chat list the server answers with. The id and title stay fixed while status and
// unread vary, so two calls describe the same chat before and after its reply finished.
QJsonObject chats(const QString& status, bool unread)
{
    const QJsonObject chat{
        {QStringLiteral("id"), QStringLiteral("c-42")},
        {QStringLiteral("title"), QStringLiteral("Quarterly report")},
        {QStringLiteral("status"), status},
        {QStringLiteral("unread"), unread},
        {QStringLiteral("lastMessageAt"), QStringLiteral("2026-05-01T10:00:00Z")}};
    return {{QStringLiteral("chats"), QJsonArray{chat}}};
}

TEST(BackgroundAlertsOnBus, AFinishedReplyInTheBackgroundIsShownAndItsClickBringsTheChatForward)
{
    // Comes before the code that posts notifications, and the test stops here if the fake could
    // not register.
    FakeNotificationService service;
    ASSERT_TRUE(service.registered());
    FakeVudi vudi;
    ManualClock clock;
    SessionConfiguration network;
    network.tls = vudi.clientTls();
    MemoryPreferences preferences;
    MemorySecretStore secrets;
    NotificationCenter center;
    QTemporaryDir box;
    Handoff handoff(
        HandoffServices{preferences, secrets, center, ShareBox(box.path()), network, clock});

    // The starting state: the chat is still running and has nothing unread when alerts are
    // enabled.
    vudi.on("GET", u"/api/chats", FakeReply::json(200, chats(QStringLiteral("running"), false)));
    vudi.on("GET", u"/api/agents",
            FakeReply::json(200, QJsonObject{{QStringLiteral("agents"), QJsonArray{}}}));
    vudi.on("GET", u"/api/attention",
            FakeReply::json(200, QJsonObject{{QStringLiteral("items"), QJsonArray{}}}));
    vudi.on("GET", u"/api/chats/c-42",
            FakeReply::json(200,
                            QJsonObject{{QStringLiteral("chat"),
                                         QJsonObject{{QStringLiteral("id"), QStringLiteral("c-42")},
                                                     {QStringLiteral("title"),
                                                      QStringLiteral("Quarterly report")}}}}));

    auto api = std::make_shared<VudiAPI>(Origin(vudi.originText()), QStringLiteral("cookie"),
                                         network, clock);
    Workspace workspace(api, Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}}),
                        Controller::application(QStringLiteral("client-1")), preferences, clock);
    ScreenRegistry screens;
    registerWindowScreens(screens);
    registerSharingScreens(screens, handoff);
    // Locals are destroyed in reverse order, so the window goes before the screens, the workspace
    // and the fakes declared above it.
    ClientViewWidget window(workspace, ClientViewWidget::Root{},
                            std::make_unique<FakeNetworkPath>(), screens);
    window.resize(900, 600);
    window.show();

    ASSERT_FALSE(awaitTask(handoff.backgroundAlerts().enable()));
    // Set after enable() has finished, so the change from running to idle and unread falls between
    // enabling and the check.
    vudi.on("GET", u"/api/chats", FakeReply::json(200, chats(QStringLiteral("idle"), true)));
    // The window was closed: the application is in the background.
    window.close();
    awaitTask(handoff.backgroundAlerts().check(true));

    // The check may end before the notification reaches the service, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return service.shown().size() == 1; }));
    EXPECT_EQ(service.shown().first().summary, QStringLiteral("Quarterly report"));

    // The service's own number for the notification identifies it, as a real click would.
    service.click(service.shown().first().number, QStringLiteral("activation-7"));
    ASSERT_TRUE(
        waitUntil([&] { return workspace.openChat().selected() == QStringLiteral("c-42"); }));
    // The window was closed above, so being visible now means the click showed it again.
    EXPECT_TRUE(window.isVisible());
}

} // namespace BackgroundAlertsOnBusTestLocal
