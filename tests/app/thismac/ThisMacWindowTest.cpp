/*
 * Exercises the widgets of the window together with the whole application around them. Each test
 * builds the app from the fixture's services, starts it, fetches the window and then finds widgets
 * by name, clicks them and waits for the face that should follow. The fake server, device,
 * chooser, page opener and sign-in clock are set up by the test, mostly just before the click that
 * needs them. Results are checked in the widgets and, where it matters, also in the controller and
 * on the server. The helpers read the window member, so it has to be set before they are used.
 */
#include "app/shell/VelquarinVodaApp.h"
#include "app/thismac/ThisMac.h"
#include "app/workspace/Workspace.h"
#include "tests/app/thismac/ThisMacAppFixture.h"
#include "tests/support/AsRead.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>

namespace ThisMacWindowTestLocal {

using namespace std::chrono_literals;

// The "This Computer" window in the application, clicked by object name: from the signed-out form
// through the device sign-in against the fake server to hosting real git folders, with the
// grant question, the forget confirmation and Quit.
class ThisMacWindowTest : public ThisMacAppFixture
{
protected:
    // The shown widget of that name in `root`: a redrawn face leaves its old widgets hidden
    // until they are deleted.
    template <typename T = QWidget> T* shown(QWidget& root, const QString& name) const
    {
        // Returns null when nothing visible has that name, which the tests also use to check that
        // something is gone. The type counts too: a widget of another class under the same name is
        // not found.
        for (T* found : root.findChildren<T*>(name))
            if (found->isVisible())
                return found;
        return nullptr;
    }
    template <typename T = QWidget> T* shown(const QString& name) const
    {
        // Dereferences window, so a test has to fetch it from the app first.
        return shown<T>(*window, name);
    }

    void click(const QString& name, QWidget* root = nullptr)
    {
        // Looks for QAbstractButton so that push buttons and check boxes can both be clicked.
        // Without a root the search covers the whole window. QAbstractButton::click() does nothing
        // on a disabled button, so a click that had no effect shows only in the checks that
        // follow.
        auto* button = shown<QAbstractButton>(root ? *root : *window, name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }

    void screenshot(const QString& name)
    {
        // The pictures go beside the test program, and a later run replaces those of the same
        // name.
        const QString folder =
            QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        // Pending layouts first, as a shown window would have them before it is seen.
        QCoreApplication::sendPostedEvents();
        // Only an EXPECT: a picture that cannot be saved marks the test as failed but lets the
        // remaining steps run.
        EXPECT_TRUE(window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // The block of a registered folder, once the host shows it.
    QWidget* folderBlock(const QString& id) const { return shown(QStringLiteral("folder-") + id); }

    // The id of the folder registered at this path.
    QString folderId(const QString& path) const
    {
        // Gives an empty string while there is no state or no folder at that path, which addFolder
        // takes as not registered yet.
        const ThisMac& mac = app->thisMac();
        if (mac.state())
            for (const HostState::Folder& folder : mac.state()->folders)
                if (folder.path == path)
                    return folder.id;
        return QString();
    }

    QString addFolder(const QString& name)
    {
        // The chooser's answer has to be in place before the click that asks for it. The path
        // identifies the folder afterwards, because its id is not known until it has been
        // registered.
        const QString path = repository(name);
        chooser.next = path;
        click(QStringLiteral("add-folder"));
        // Waits for two things in turn: the id in the controller's state, then the block drawn for
        // that id. An ASSERT cannot be used in a function that returns a value, so after a timeout
        // the result may be empty and callers check it.
        EXPECT_TRUE(waitUntil([&] {
            return !folderId(path).isEmpty() && folderBlock(folderId(path)) != nullptr;
        })) << app->thisMac().error().value_or(QString()).toStdString();
        return folderId(path);
    }

    std::unique_ptr<VelquarinVodaApp> app;
    // Null until a test assigns it from app->window().
    QWidget* window = nullptr;
};

TEST_F(ThisMacWindowTest, SignInAcceptHostFoldersWithGrantsForgetOneAndQuit)
{
    app = std::make_unique<VelquarinVodaApp>(services(), hosting());
    app->start();
    // Reached from the tray menu, in the words of a Linux desktop.
    QAction* open =
        app->trayIcon()->contextMenu()->findChild<QAction*>(QStringLiteral("open-this-mac"));
    EXPECT_EQ(open->text(), QStringLiteral("Open This Computer\u2026"));
    EXPECT_EQ(app->window(QStringLiteral("main"))
                  ->findChild<QAction*>(QStringLiteral("open-this-mac-window"))
                  ->text(),
              QStringLiteral("This Computer"));
    open->trigger();
    window = app->window(QStringLiteral("this-mac"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("This Computer"));

    // The signed-out form.
    auto* address = shown<QLineEdit>(QStringLiteral("this-mac-server"));
    ASSERT_NE(address, nullptr);
    // The form starts with the default address. Inserting over the selected text below replaces
    // it, so the fake server's address does not end up appended to it.
    EXPECT_EQ(address->text(), QStringLiteral("https://vudi.velquarin.com"));
    screenshot(QStringLiteral("this-mac-signed-out"));
    address->selectAll();
    address->insert(server.originText());
    click(QStringLiteral("this-mac-sign-in"));

    // The code step, with the browser page opened.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("this-mac-code")) != nullptr; }))
        << app->thisMac().error().value_or(QString()).toStdString();
    EXPECT_EQ(shown<QLabel>(QStringLiteral("this-mac-code"))->text(), FakeVudiDevice::userCode());
    // Compares the whole list, so exactly one page was opened, with the full address. As it
    // opened, the field for copying the address must be absent.
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(device.verificationPage(true))});
    EXPECT_EQ(shown(QStringLiteral("this-mac-page-address")), nullptr);
    screenshot(QStringLiteral("this-mac-waiting-for-approval"));

    // Approved in the browser: the acceptance step with the disclosure.
    device.approve();
    signInClock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("this-mac-accept")) != nullptr; }))
        << app->thisMac().error().value_or(QString()).toStdString();
    // The disclosure is made of five visible or hidden labels sharing one object name, which is
    // why they are counted and not fetched through shown.
    EXPECT_EQ(window->findChildren<QLabel*>(QStringLiteral("this-mac-disclosure")).size(), 5);
    EXPECT_TRUE(asRead(shown<QLabel>(QStringLiteral("this-mac-approved-by"))->text())
                    .endsWith(FakeVudiDevice::email()));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("this-mac-accept"))->text(),
              QStringLiteral("Accept remote work for ") + FakeVudiDevice::email());
    auto* name = shown<QLineEdit>(QStringLiteral("this-mac-device-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), FakeVudiDevice::deviceName());
    name->selectAll();
    name->insert(QStringLiteral("Ana's desk"));
    screenshot(QStringLiteral("this-mac-acceptance"));
    // While Vudi confirms, neither answer can be given again.
    server.on("PATCH", u"/api/voda/device", [](const FakeRequest& request) {
        // Echoes the name from the request, so the "Ana's desk" typed above is what the reply
        // confirms. The reply is held until releaseAll, which keeps the window in its waiting
        // state long enough to look at the buttons.
        const QJsonObject device{{QStringLiteral("name"), request.json().value(u"name")}};
        return FakeReply::json(200, QJsonObject{{QStringLiteral("device"), device}}).held();
    });
    click(QStringLiteral("this-mac-accept"));
    // One held reply proves that the request has reached the server, so the buttons are inspected
    // while the answer is still outstanding.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("this-mac-accept"))->isEnabled());
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("this-mac-decline"))->isEnabled());
    server.releaseAll();

    // Hosting.
    ASSERT_TRUE(waitUntil([&] {
        // Looks the label up again on every try, since a redraw can replace it, and checks for
        // null because the hosting face may not be there yet.
        auto* connection = shown<QLabel>(QStringLiteral("this-mac-connection"));
        return connection && connection->text() == QStringLiteral("Online");
    })) << app->thisMac().error().value_or(QString()).toStdString();
    EXPECT_EQ(shown<QLabel>(QStringLiteral("this-mac-device-value"))->text(),
              QStringLiteral("Ana's desk"));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("sign-out-this-mac"))->text(),
              QStringLiteral("Sign out this computer"));
    EXPECT_NE(shown(QStringLiteral("no-folders")), nullptr);

    // A folder; App control asks first and stays off until the host reports it.
    const QString trip = addFolder(QStringLiteral("trip-planner"));
    ASSERT_FALSE(trip.isEmpty());
    auto* appControl = shown<QCheckBox>(*folderBlock(trip), QStringLiteral("folder-app-control"));
    ASSERT_NE(appControl, nullptr);
    // The second switch stays disabled until App control is on; the check after the grant finds it
    // enabled.
    EXPECT_FALSE(shown<QCheckBox>(*folderBlock(trip), QStringLiteral("folder-tavro-delegation"))
                     ->isEnabled());
    appControl->click();
    // A click normally toggles a check box at once. Here it must read off again straight away,
    // because the switch shows what the host reports and the question has not been answered.
    EXPECT_FALSE(appControl->isChecked());
    auto* question = shown<QMessageBox>(QStringLiteral("grant-consent"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Turn on App control?"));
    // The first folder is the right one here, as trip-planner is the only one registered so far.
    EXPECT_TRUE(question->informativeText().endsWith(
        QStringLiteral("\n\n") + app->thisMac().state()->folders.first().path +
        QStringLiteral("\nAccount: ") + FakeVudiDevice::email()));
    click(QStringLiteral("grant-turn-on"), question);
    // The block and its check box are fetched anew each time: the redraw that brings the new value
    // may have replaced the widgets, so appControl from above is not used again.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* block = folderBlock(trip);
        auto* box =
            block ? shown<QCheckBox>(*block, QStringLiteral("folder-app-control")) : nullptr;
        return box && box->isChecked();
    }));
    // The window shows the grant; this checks that the fake server stored it too.
    EXPECT_TRUE(device.workspaces().value(trip).value(QStringLiteral("appControl")).toBool());
    EXPECT_TRUE(shown<QCheckBox>(*folderBlock(trip), QStringLiteral("folder-tavro-delegation"))
                    ->isEnabled());

    // A second folder, the face of the screenshot.
    const QString site = addFolder(QStringLiteral("site"));
    ASSERT_FALSE(site.isEmpty());
    EXPECT_EQ(shown(QStringLiteral("no-folders")), nullptr);
    EXPECT_NE(shown(QStringLiteral("no-sessions")), nullptr);
    // No session is hosted, so there is no work to stop.
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("stop-all-work"))->isEnabled());
    screenshot(QStringLiteral("this-mac-hosting"));

    // Forgetting it asks first.
    click(QStringLiteral("folder-forget"), folderBlock(site));
    auto* confirm = shown<QMessageBox>(QStringLiteral("forget-folder"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Forget site?"));
    click(QStringLiteral("forget-folder-confirm"), confirm);
    // Once the block has gone from the window, the server must have dropped the folder as well,
    // while the other folder keeps its block.
    ASSERT_TRUE(waitUntil([&] { return folderBlock(site) == nullptr; }));
    EXPECT_FALSE(device.workspaces().contains(site));
    EXPECT_NE(folderBlock(trip), nullptr);
    EXPECT_EQ(app->thisMac().error(), std::nullopt);

    // Quit from the tray menu shuts the host down.
    bool ready = false;
    // Connected before Quit is triggered, so the signal is caught even if it comes during the
    // trigger.
    QObject::connect(app.get(), &VelquarinVodaApp::quitReady, [&] { ready = true; });
    app->trayIcon()->contextMenu()->findChild<QAction*>(QStringLiteral("quit"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return ready; }));
    EXPECT_EQ(app->thisMac().host(), nullptr);
}

TEST_F(ThisMacWindowTest, TheErrorAlertShowsTheSentenceAndEveryWayOfClosingItClearsIt)
{
    app = std::make_unique<VelquarinVodaApp>(services(), hosting());
    app->start();
    // Reached from the main window's menu.
    app->window(QStringLiteral("main"))
        ->findChild<QAction*>(QStringLiteral("open-this-mac-window"))
        ->trigger();
    window = app->window(QStringLiteral("this-mac"));
    ASSERT_NE(window, nullptr);
    ThisMac& mac = app->thisMac();
    // The same field is used in both passes and read after each one, so the form has to survive
    // the alert with its text intact.
    auto* address = shown<QLineEdit>(QStringLiteral("this-mac-server"));
    ASSERT_NE(address, nullptr);
    // An address with markup in it: the sentence is shown as it came.
    address->selectAll();
    address->insert(QStringLiteral("http://<b>example</b>.com"));

    // The first pass closes the alert with its button, the second through reject(), without any
    // button. The second pass also shows that the same refusal is announced again after it was
    // cleared.
    for (const bool byOk : {true, false}) {
        SCOPED_TRACE(byOk);
        click(QStringLiteral("this-mac-sign-in"));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("this-mac-error")) != nullptr; }));
        auto* alert = shown<QMessageBox>(QStringLiteral("this-mac-error"));
        EXPECT_EQ(alert->windowTitle(), QStringLiteral("This Computer"));
        ASSERT_TRUE(mac.error().has_value());
        EXPECT_EQ(alert->informativeText(), *mac.error());
        // This is the name Qt gives the label inside a QMessageBox that carries the informative
        // text. Its format is what decides whether the b tags in the address appear as typed or
        // turn the text bold.
        auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(informative, nullptr);
        EXPECT_EQ(informative->textFormat(), Qt::PlainText);
        if (byOk)
            click(QStringLiteral("this-mac-error-ok"), alert);
        else
            alert->reject();
        // The controller's error has to be gone as soon as the alert closes, without waiting; only
        // the disappearance of the alert is awaited.
        EXPECT_EQ(mac.error(), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("this-mac-error")) == nullptr; }));
        EXPECT_NE(shown(QStringLiteral("this-mac-signed-out")), nullptr);
        EXPECT_EQ(address->text(), QStringLiteral("http://<b>example</b>.com"));
    }
}

TEST_F(ThisMacWindowTest, CancellingTheGrantQuestionLeavesTheSwitchOffAndSendsNothing)
{
    app = std::make_unique<VelquarinVodaApp>(services(), hosting());
    app->start();
    // Signs in through the controller directly, since the form is not the subject here. The order
    // matters: the grant must exist before the device approves, and the account must be known
    // before accept().
    ThisMac& mac = app->thisMac();
    mac.begin(server.originText());
    ASSERT_TRUE(waitUntil([&] { return mac.signIn() && mac.signIn()->grant; }));
    device.approve();
    signInClock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return mac.signIn() && mac.signIn()->account; }));
    awaitTask(mac.accept());
    // Accepting does not yet mean being online, so that is awaited separately before folders are
    // added.
    ASSERT_TRUE(waitUntil([&] { return mac.status().online; }));
    app->trayIcon()->contextMenu()->findChild<QAction*>(QStringLiteral("open-this-mac"))->trigger();
    window = app->window(QStringLiteral("this-mac"));
    ASSERT_NE(window, nullptr);
    const QString id = addFolder(QStringLiteral("notes"));
    ASSERT_FALSE(id.isEmpty());
    // Taken after the folder was added, so whatever that sent for this path is already counted and
    // only requests caused by the question would make a difference.
    const qsizetype changes =
        server.requestsTo(QStringLiteral("/api/voda/device/workspaces/") + id).size();

    click(QStringLiteral("folder-app-control"), folderBlock(id));
    auto* question = shown<QMessageBox>(QStringLiteral("grant-consent"));
    ASSERT_NE(question, nullptr);
    click(QStringLiteral("grant-cancel"), question);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("grant-consent")) == nullptr; }));
    EXPECT_FALSE(
        shown<QCheckBox>(*folderBlock(id), QStringLiteral("folder-app-control"))->isChecked());
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/voda/device/workspaces/") + id).size(),
              changes);

    awaitTask(app->quit());
}

TEST_F(ThisMacWindowTest, WithoutABrowserTheCodeStepShowsThePagesAddressToCopy)
{
    // Set before the sign-in, so the very first attempt to open the page fails.
    opener.opens = false;
    app = std::make_unique<VelquarinVodaApp>(services(), hosting());
    app->start();
    app->openWindow(QStringLiteral("this-mac"));
    window = app->window(QStringLiteral("this-mac"));
    ASSERT_NE(window, nullptr);
    auto* address = shown<QLineEdit>(QStringLiteral("this-mac-server"));
    ASSERT_NE(address, nullptr);
    address->selectAll();
    address->insert(server.originText());
    // Told once whole: when the code first shows, whether its page opened is known.
    std::optional<bool> unopenedWithTheCode;
    // Records only the first signal that comes with a grant and ignores later ones, so a page
    // marked as unopened in a second step would leave false here. Using window as the context ends
    // the connection together with the window.
    QObject::connect(&app->thisMac(), &ThisMac::signInChanged, window, [&] {
        const std::optional<ThisMac::SignIn>& signIn = app->thisMac().signIn();
        if (!unopenedWithTheCode && signIn && signIn->grant)
            unopenedWithTheCode = !signIn->unopenedPage.isEmpty();
    });
    click(QStringLiteral("this-mac-sign-in"));

    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("this-mac-code")) != nullptr; }))
        << app->thisMac().error().value_or(QString()).toStdString();
    // An optional that was never set is not equal to true either, so this fails as well if no
    // signal came with the grant.
    EXPECT_EQ(unopenedWithTheCode, true);
    const QString page = device.verificationPage(true);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("this-mac-code-hint"))->text(),
              QStringLiteral("No browser page opened. Open this address in a browser and approve "
                             "this computer there, after checking it shows the same code."));
    auto* shownPage = shown<QLineEdit>(QStringLiteral("this-mac-page-address"));
    ASSERT_NE(shownPage, nullptr);
    EXPECT_EQ(shownPage->text(), page);
    EXPECT_TRUE(shownPage->isReadOnly());
    screenshot(QStringLiteral("this-mac-no-browser"));
    click(QStringLiteral("this-mac-copy-page"));
    // The copied address has to match the one in the read-only field, both being the complete
    // verification page.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page);

    // A browser that opens the page the next time puts the usual step back.
    opener.opens = true;
    click(QStringLiteral("this-mac-open-page"));
    // The failed attempt at sign-in counts as well, so this click brings the list to 2.
    EXPECT_EQ(opener.opened.size(), 2);
    ASSERT_TRUE(
        waitUntil([&] { return shown(QStringLiteral("this-mac-page-address")) == nullptr; }));
    EXPECT_EQ(
        shown<QLabel>(QStringLiteral("this-mac-code-hint"))->text(),
        QStringLiteral("Approve this computer in the browser page that opened, after checking it "
                       "shows the same code."));
    awaitTask(app->quit());
}

} // namespace ThisMacWindowTestLocal
