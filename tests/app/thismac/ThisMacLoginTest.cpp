/*
 * Checks that the start-at-login switch follows the autostart entry on disk: turning it on creates
 * the file, turning it off removes it, and a new launch reads it back. When the entry cannot be
 * written, the switch stays off and error() says so.
 */
#include "tests/app/thismac/ThisMacFixture.h"

namespace ThisMacLoginTestLocal {

using ThisMacLoginTest = ThisMacFixture;

TEST_F(ThisMacLoginTest, TheSwitchShowsWhatTheDesktopHoldsAfterEachChange)
{
    launch();
    EXPECT_FALSE(mac->startsAtLogin());
    SignalCount changed(mac.get(), &ThisMac::startsAtLoginChanged);

    mac->setStartsAtLogin(true);
    EXPECT_TRUE(mac->startsAtLogin());
    EXPECT_TRUE(QFile::exists(autostart.file()));
    EXPECT_EQ(changed.size(), 1);
    // The same value again: nothing to redraw.
    mac->setStartsAtLogin(true);
    EXPECT_EQ(changed.size(), 1);

    mac->setStartsAtLogin(false);
    EXPECT_FALSE(mac->startsAtLogin());
    EXPECT_FALSE(QFile::exists(autostart.file()));
    EXPECT_EQ(mac->error(), std::nullopt);

    // Read at creation, whoever wrote the entry.
    mac->setStartsAtLogin(true);
    launch();
    EXPECT_TRUE(mac->startsAtLogin());
}

TEST_F(ThisMacLoginTest, ARefusalShowsItsSentenceAndTheSwitchStaysOff)
{
    // A plain file where the autostart directory belongs keeps the entry from being created
    // beneath it, whatever the permissions of the user running the test.
    QFile blocker(config.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    launch();
    mac->setStartsAtLogin(true);

    EXPECT_FALSE(mac->startsAtLogin());
    ASSERT_TRUE(mac->error().has_value());
    EXPECT_TRUE(mac->error()->startsWith(QStringLiteral("Could not turn on start at login: ")));
}

} // namespace ThisMacLoginTestLocal
