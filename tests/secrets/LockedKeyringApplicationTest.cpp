#include "app/shell/AccountView.h"
#include "app/shell/VelquarinVodaApp.h"
#include "app/thismac/ThisMac.h"
#include "host/store/HostPaths.h"
#include "tests/app/SignedInLists.h"
#include "tests/app/thismac/ThisMacAppFixture.h"
#include "tests/secrets/LoginKeyring.h"
#include "tests/support/Screenshot.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>

// Runs against a real Secret Service on a private bus (see with-secret-service).
namespace LockedKeyringApplicationLocal {

// The whole application on the desktop's keyring, with what an earlier run saved there: the
// account's sign-in and this computer's accepted device sign-in.
class LockedKeyringApplication : public ThisMacAppFixture
{
protected:
    LockedKeyringApplication() { keyring = &SecretStore::system(); }

    // The shown widget of that name: a redrawn face leaves its old widgets hidden until they are
    // deleted.
    template <typename T = QWidget> static T* shown(QWidget& root, const QString& name)
    {
        for (T* found : root.findChildren<T*>(name))
            if (found->isVisible())
                return found;
        return nullptr;
    }
};

// Locked at launch and left locked when asked: neither window takes it for "never signed in".
// Unlocked later, Retry opens the account and hosting starts by itself.
TEST_F(LockedKeyringApplication, BothWindowsSaySoAndOpenOnceUnlocked)
{
    serveSignedInLists(server);
    server.on("GET", u"/api/auth/me", FakeReply::json(200, userAnswer()));
    {
        Account earlier(services());
        awaitTask(earlier.restore(false));
        signIn(earlier);
    }
    awaitTask(HostPaths::save(
        *keyring, ThisMacFixture::deviceSignIn(server, QDateTime::currentDateTimeUtc()), false));
    LoginKeyring::lock();

    VelquarinVodaApp app(services(), hosting());
    app.start();
    QWidget& main = *app.window(QStringLiteral("main"));
    main.resize(1040, 730);
    ASSERT_TRUE(waitUntil([&] { return app.root().screen() == AccountView::Screen::retry; }));
    EXPECT_EQ(main.findChild<QLabel*>(QStringLiteral("stalled-message"))->text(),
              QStringLiteral("Unlock this device to open your account.\n") + server.originText());
    saveScreenshot(main, QStringLiteral("locked-keyring-account"));

    main.findChild<QAction*>(QStringLiteral("open-this-mac-window"))->trigger();
    QWidget& thisComputer = *app.window(QStringLiteral("this-mac"));
    ASSERT_TRUE(waitUntil([&] {
        return shown(thisComputer, QStringLiteral("this-mac-unreadable-text")) != nullptr;
    }));
    EXPECT_EQ(shown<QLabel>(thisComputer, QStringLiteral("this-mac-unreadable-text"))->text(),
              QStringLiteral("This computer\u2019s sign-in can\u2019t be read while the keyring "
                             "is locked. Hosting starts once it is unlocked."));
    EXPECT_EQ(shown(thisComputer, QStringLiteral("this-mac-sign-in")), nullptr);
    saveScreenshot(thisComputer, QStringLiteral("locked-keyring-this-computer"));
    EXPECT_TRUE(device.hellos().isEmpty());

    LoginKeyring::unlock();
    shown<QAbstractButton>(main, QStringLiteral("retry-restore"))->click();
    ASSERT_TRUE(waitUntil([&] { return app.root().screen() == AccountView::Screen::workspace; }));
    ASSERT_TRUE(waitUntil([&] { return app.thisMac().status().online; }))
        << app.thisMac().unreadable().value_or(QString()).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return shown(thisComputer, QStringLiteral("this-mac-connection")) != nullptr; }));
    // The same device, signed in as before: no new one was registered.
    EXPECT_EQ(device.hellos().size(), 1);
    EXPECT_TRUE(server.requestsTo(u"/api/voda/device/authorize").isEmpty());
}

} // namespace LockedKeyringApplicationLocal
