/*
 * Checks the tray menu in two layers: ThisMacMenu, which turns mac's state into lines, an icon and
 * whether work can be stopped, and ThisMacMenuWidget, which draws that model as actions. Sessions
 * and their flags are set up before hosting starts, and the menu is then built on the running mac.
 * The actions are triggered through the widget and observed as signals of the model.
 */
#include "app/thismac/ThisMacMenu.h"
#include "app/thismac/ThisMacMenuWidget.h"
#include "tests/app/thismac/ThisMacFixture.h"

#include <QAction>

namespace ThisMacMenuTestLocal {

class ThisMacMenuTest : public ThisMacFixture
{
protected:
    // Hosting two stored sessions: one running, one idle; `busy` makes the idle one wait on a
    // queued prompt.
    void hostSessions(bool busy)
    {
        for (const char* chat : {"chat-run", "chat-idle"})
            storeSession(QString::fromLatin1(chat));
        // Installed before host(), so the sessions have their flags when the menu is built.
        flags = [busy](RecordingSession& session) {
            session.isRunning = session.chatId() == QLatin1String("chat-run");
            session.prompts = busy && session.chatId() == QLatin1String("chat-idle") ? 1 : 0;
        };
        host();
        menu = std::make_unique<ThisMacMenu>(*mac);
    }

    std::unique_ptr<ThisMacMenu> menu;
};

TEST_F(ThisMacMenuTest, WithoutHostingOneLineAndTheLaptop)
{
    // Also while a sign-in is in progress.
    launch();
    menu = std::make_unique<ThisMacMenu>(*mac);
    mac->begin(vudi.originText());
    // Waiting for the grant makes sure the sign-in is really under way when the lines are read.
    ASSERT_TRUE(waitUntil([&] { return mac->signIn() && mac->signIn()->grant; }));

    EXPECT_EQ(menu->lines(), QStringList{QStringLiteral("This computer is not hosting Voda work")});
    EXPECT_EQ(menu->icon(), QStringLiteral("laptopcomputer"));
    EXPECT_FALSE(menu->canStopAll());
    // With nothing hosted this call must be harmless.
    menu->stopAll();
    awaitTask(mac->decline());
}

TEST_F(ThisMacMenuTest, HostingShowsTheDeviceTheConnectionAndTheCounts)
{
    hostSessions(false);
    EXPECT_EQ(menu->lines(),
              (QStringList{FakeVudiDevice::deviceName() + QStringLiteral(" \u00b7 Online"),
                           QStringLiteral("1 running \u00b7 2 sessions")}));
    EXPECT_EQ(menu->icon(), QStringLiteral("chevron.left.forwardslash.chevron.right"));
    // Just chat-run counts: chat-idle neither runs nor has a queued prompt here. One busy session
    // is enough to enable stopping.
    EXPECT_EQ(mac->busy(), 1);
    EXPECT_TRUE(menu->canStopAll());

    SignalCount changed(menu.get(), &ThisMacMenu::changed);
    awaitTask(mac->shutdown());
    EXPECT_GE(changed.size(), 1);
    // Accepted but offline: the warning.
    EXPECT_EQ(menu->icon(), QStringLiteral("laptopcomputer.trianglebadge.exclamationmark"));
}

TEST_F(ThisMacMenuTest, TheMenuDrawsItsModel)
{
    const struct
    {
        // With busy set, the session has one queued prompt but is not running, so the line still
        // reads "0 running" while stopping is enabled: queued work can be stopped too.
        bool busy;
        bool stopAllEnabled;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.busy);
        flags = [busy = row.busy](RecordingSession& session) {
            session.prompts = busy ? 1 : 0;
        };
        storeSession(QStringLiteral("chat-1"));
        // The menu was built on the current mac, so it goes first, before mac is replaced for the
        // next row.
        menu.reset();
        mac.reset();
        host();
        menu = std::make_unique<ThisMacMenu>(*mac);
        ThisMacMenuWidget drawn(*menu);

        auto* line = drawn.findChild<QAction*>(QStringLiteral("this-mac-status-1"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QStringLiteral("0 running \u00b7 1 sessions"));
        EXPECT_FALSE(line->isEnabled());
        EXPECT_EQ(drawn.findChild<QAction*>(QStringLiteral("stop-all-work"))->isEnabled(),
                  row.stopAllEnabled);

        bool opened = false;
        bool quit = false;
        QObject::connect(menu.get(), &ThisMacMenu::openThisMac, [&] { opened = true; });
        QObject::connect(menu.get(), &ThisMacMenu::quitRequested, [&] { quit = true; });
        drawn.findChild<QAction*>(QStringLiteral("open-this-mac"))->trigger();
        drawn.findChild<QAction*>(QStringLiteral("quit"))->trigger();
        EXPECT_TRUE(opened);
        EXPECT_TRUE(quit);
        EXPECT_EQ(drawn.findChild<QAction*>(QStringLiteral("open-this-mac"))->text(),
                  QStringLiteral("Open This Computer\u2026"));
        awaitTask(mac->shutdown());
    }
}

} // namespace ThisMacMenuTestLocal
