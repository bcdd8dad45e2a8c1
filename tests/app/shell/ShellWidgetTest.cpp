/*
 * Drives the whole application as a person would: widgets are found by object name, clicked and
 * typed into, and the tests then check which screen, window, sheet or palette results. The
 * fixture's base supplies what the tests share: the application, a fake server, the stored
 * preferences and a switch for the desktop's tray. launch() brings up the sign-in form;
 * signInThroughTheForm() needs that form on screen, and signInWithAChat() runs both. Server
 * replies have to be registered before the click that asks for them. Results that come through the
 * event loop are awaited with waitUntil, and the others are checked straight after the action.
 */
#include "app/account/Account.h"
#include "app/demo/PatchView.h"
#include "app/kit/Confirmation.h"
#include "app/kit/Contrast.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Tone.h"
#include "app/share/ApplicationFront.h"
#include "app/shell/AccountView.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/VelquarinVodaApp.h"
#include "app/window/ClientViewWidget.h"
#include "app/workspace/Workspace.h"
#include "tests/app/SignedInLists.h"
#include "tests/app/UnreadableText.h"
#include "tests/app/window/MainWindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Types as a person would: one key press per character into the focused field.
void type(QWidget& field, const QString& text)
{
    // Events are sent to the field whether or not it has the focus; this only puts it in the state
    // it has while a person types. Text goes in at the cursor, so two calls in a row append:
    // "123456789" and then "0" leave ten characters.
    field.setFocus();
    for (const QChar character : text) {
        // The key code is 0 because the edit fields insert the event's text. A handler that looks
        // for a certain key, such as Return, does not recognise these presses.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&field, &press);
    }
}

// The first character typed replaces the selection, and the rest follow it. With an empty text
// nothing is typed, so the old content stays, selected.
void replaceText(QLineEdit& field, const QString& text)
{
    field.selectAll();
    type(field, text);
}

// Saved under the build folder, so a person can look at the screen after a run.
QString saveScreenshot(QWidget& window, const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // mkpath also succeeds when the folder is already there, and a later run overwrites the image
    // of the same name.
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // grab() renders the widget itself, so windows lying over it do not show. A failed save marks
    // the test as failed but lets it go on.
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    return file;
}

// An ASSERT inside these helpers leaves only the helper: the failure is recorded and the test that
// called it continues. Where a test must stop, the helper throws and the test wraps the call in
// ASSERT_NO_THROW.
class ShellWidgetTest : public MainWindowFixture
{
protected:
    // Starts like a launch without a saved sign-in and waits for the form.
    void launch()
    {
        app.start();
        ASSERT_TRUE(waitUntil([&] { return app.root().screen() == AccountView::Screen::form; }));
        // On a small screen the window opens smaller than this, so the size is set again here to
        // give the tests and screenshots the same one everywhere.
        mainWindow().resize(1040, 730);
    }

    // Expects the form to be showing. Returns once the workspace screen is reached, which is only
    // after the server's reply has been handled.
    void signInThroughTheForm()
    {
        server.on("POST", u"/api/auth/login", signedIn());
        find<QAbstractButton>(QStringLiteral("server-address")).click();
        // Replaced and not just typed, because anything the field already holds would otherwise
        // end up mixed into the address.
        replaceText(find<QLineEdit>(QStringLiteral("address")), server.originText());
        type(find<QLineEdit>(QStringLiteral("email")), QStringLiteral("ada@example.com"));
        type(find<QLineEdit>(QStringLiteral("password")), password());
        auto& submit = find<QAbstractButton>(QStringLiteral("sign-in"));
        // click() does nothing on a disabled button, so without this check a form that refuses its
        // input would show up only as a timeout further down.
        ASSERT_TRUE(submit.isEnabled());
        submit.click();
        ASSERT_TRUE(
            waitUntil([&] { return app.root().screen() == AccountView::Screen::workspace; }));
    }

    // The id "c1" is also the one that the conversation test serves under /api/chats/c1 and
    // selects, so the three have to change together.
    static QJsonObject trip()
    {
        return {{QStringLiteral("id"), QStringLiteral("c1")},
                {QStringLiteral("title"), QStringLiteral("Plan the trip")},
                {QStringLiteral("status"), QStringLiteral("idle")},
                {QStringLiteral("lastMessageAt"), QStringLiteral("2026-03-02")}};
    }

    // Signs in through the form and brings the window to the front, where it lists one chat,
    // trip().
    void signInWithAChat()
    {
        // The lists are served before signing in, so that they are ready whenever the signed-in
        // window asks for them.
        serveSignedInLists(server, QJsonArray{trip()});
        launch();
        signInThroughTheForm();
        // The phase is set on the view directly, so listing the chat does not depend on the window
        // system giving the test window the focus.
        find<ClientViewWidget>(QStringLiteral("client-view"))
            .view()
            .setPhase(ClientView::Phase::active);
        // Thrown instead of asserted, so that a test never goes on to use row 0 of an empty list.
        if (!waitUntil([&] { return find<QListWidget>(QStringLiteral("chat-list")).count() == 1; }))
            throw std::runtime_error("the chat was never listed");
    }

    // Looks the view up on each call, so it may be used only while the signed-in window exists.
    Workspace& signedInWorkspace() const
    {
        return find<ClientViewWidget>(QStringLiteral("client-view")).view().workspace();
    }
};

TEST_F(ShellWidgetTest, OpensTheMainWindowWithTheSignInForm)
{
    launch();
    QWidget& window = mainWindow();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velquarin Voda"));
    EXPECT_EQ(window.size(), QSize(1040, 730));
    EXPECT_EQ(window.minimumSize(), QSize(720, 520));
    EXPECT_TRUE(find(QStringLiteral("offline-demo")).isVisible());
    // The field for account creation is already built but hidden, and the button below is disabled
    // because nothing has been typed yet.
    EXPECT_FALSE(find(QStringLiteral("name")).isVisible());
    EXPECT_FALSE(find(QStringLiteral("sign-in")).isEnabled());
    // The second window is made on demand: until something opens it, window() gives null and not a
    // hidden window.
    EXPECT_EQ(app.window(QStringLiteral("this-mac")), nullptr);
    saveScreenshot(window, QStringLiteral("sign-in"));
}

// The standard size, larger than the screen (as a large font scale makes it), is cut to the
// screen's available area.
TEST_F(ShellWidgetTest, TheMainWindowOpensWithinTheScreensAvailableArea)
{
    // launch() is not used here, because it resizes the window and would wipe out the size under
    // test.
    app.start();
    ASSERT_TRUE(waitUntil([&] { return app.root().screen() == AccountView::Screen::form; }));
    const QSize available = mainWindow().screen()->availableGeometry().size();
    // A precondition of the test: on a screen 1040 or wider nothing would be cut, and the
    // comparison below would prove nothing.
    ASSERT_LT(available.width(), 1040) << "the test screen is smaller than the standard size";
    // With 800x600 available, the standard size is cut to 800x600, which is above the minimum and
    // stays. With 640x480 the cut gives 640x480 and the minimum then raises it to 720x520, so the
    // minimum wins over the screen.
    EXPECT_EQ(mainWindow().size(),
              QSize(1040, 730).boundedTo(available).expandedTo(mainWindow().minimumSize()));
}

TEST_F(ShellWidgetTest, TheMainWindowCarriesTheApplicationIconOnceDrawn)
{
    launch();
    // The icon is not there as soon as the window is, so its sizes can be read only after this
    // wait.
    ASSERT_TRUE(waitUntil([&] { return !mainWindow().windowIcon().isNull(); }));
    const QList<QSize> sizes = mainWindow().windowIcon().availableSizes();
    // Each side needs an image of its own in the icon; one large image that Qt could scale down
    // would not be listed under the smaller sizes.
    for (const int side : {16, 22, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
}

TEST_F(ShellWidgetTest, SignsInAgainstTheServerAndShowsTheSignedInWindow)
{
    serveSignedInLists(server);
    launch();
    signInThroughTheForm();

    const QList<FakeRequest> sent = server.requestsTo(u"/api/auth/login");
    // One click must send one request; the assertion also guards the first() below against an
    // empty list.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().json().value(QStringLiteral("password")).toString(), password());
    EXPECT_TRUE(find(QStringLiteral("client-view")).isVisible());
    EXPECT_EQ(find<QAction>(QStringLiteral("account-email")).text(),
              QStringLiteral("ada@example.com"));
    // The form's password went with the submission.
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("password")).text().isEmpty());

    find<QAction>(QStringLiteral("sign-out")).trigger();
    // The question does not block: trigger() returns while it is open, which lets the test see
    // that the workspace stays until the answer is given.
    auto& question = find<QMessageBox>(QStringLiteral("sign-out-question"));
    EXPECT_TRUE(question.isVisible());
    EXPECT_EQ(app.root().screen(), AccountView::Screen::workspace);
    question.findChild<QAbstractButton*>(QStringLiteral("confirm-sign-out"))->click();
    // Confirming only starts the sign-out; the form comes back some time later, through the event
    // loop.
    ASSERT_TRUE(waitUntil([&] { return app.root().screen() == AccountView::Screen::form; }));
    EXPECT_TRUE(find(QStringLiteral("sign-in")).isVisible());
}

TEST_F(ShellWidgetTest, RegistrationCheckOpensAccountCreation)
{
    launch();
    // The click on "create-account" asks the server whether registration is open, so the reply has
    // to be in place before it.
    server.on("GET", u"/api/auth/status",
              FakeReply::json(200, QJsonObject{{QStringLiteral("registrationOpen"), true}}));
    // Sets the address on the root directly and leaves the form's own address field out of this
    // test.
    app.root().setAddress(server.originText());
    type(find<QLineEdit>(QStringLiteral("email")), QStringLiteral("ada@example.com"));
    find<QAbstractButton>(QStringLiteral("create-account")).click();
    // The form changes over only when the server has answered, hence the wait. The way back
    // further down needs no answer and is checked at once.
    ASSERT_TRUE(waitUntil([&] { return app.root().registering(); }));

    EXPECT_TRUE(find(QStringLiteral("name")).isVisible());
    auto& submit = find<QAbstractButton>(QStringLiteral("sign-in"));
    EXPECT_EQ(submit.text(), QStringLiteral("Create account"));
    type(find<QLineEdit>(QStringLiteral("name")), QStringLiteral("Ada"));
    // Nine characters are one too few. The "0" typed next is appended as the tenth, and the button
    // becomes enabled, so ten is the shortest password accepted.
    type(find<QLineEdit>(QStringLiteral("password")), QStringLiteral("123456789"));
    EXPECT_FALSE(submit.isEnabled());
    type(find<QLineEdit>(QStringLiteral("password")), QStringLiteral("0"));
    EXPECT_TRUE(submit.isEnabled());
    saveScreenshot(mainWindow(), QStringLiteral("create-account"));

    // The same button leads back to signing in, and the password typed for the new account must
    // not be carried over into that form.
    find<QAbstractButton>(QStringLiteral("create-account")).click();
    EXPECT_FALSE(app.root().registering());
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("password")).text().isEmpty());
}

TEST_F(ShellWidgetTest, TheOfflineDemoRunsWithoutAServer)
{
    launch();
    find<QAbstractButton>(QStringLiteral("offline-demo")).click();
    // No wait here: entering the demo involves no server, so the screen has changed by the time
    // click() returns.
    ASSERT_EQ(app.root().screen(), AccountView::Screen::demo);

    auto& suggest = find<QAbstractButton>(QStringLiteral("suggest-test"));
    ASSERT_TRUE(suggest.isVisible());
    EXPECT_TRUE(suggest.isEnabled());
    auto& patch = find<PatchView>(QStringLiteral("patch"));
    EXPECT_TRUE(patch.isVisible());
    EXPECT_TRUE(patch.expanded());
    EXPECT_EQ(find(QStringLiteral("patch-added")).accessibleName(),
              QStringLiteral("Added let km = meters / 1_000"));
    EXPECT_FALSE(find(QStringLiteral("send-message")).isEnabled());
    saveScreenshot(mainWindow(), QStringLiteral("demo-session"));

    auto& composer = find<QPlainTextEdit>(QStringLiteral("composer"));
    // A single space separates the two rules. The suggestion is offered only while the composer is
    // completely empty, whereas sending needs something other than white space, so here both are
    // disabled.
    type(composer, QStringLiteral(" "));
    EXPECT_FALSE(suggest.isEnabled());
    EXPECT_FALSE(find(QStringLiteral("send-message")).isEnabled());
    composer.clear();
    EXPECT_TRUE(suggest.isEnabled());

    // Short enough that the added messages need scrolling.
    mainWindow().resize(720, 520);
    suggest.click();
    EXPECT_FALSE(suggest.isVisible());
    EXPECT_NE(mainWindow().findChild<QWidget*>(QStringLiteral("message-3")), nullptr);
    const QScrollBar* bar = find<QScrollArea>(QStringLiteral("session-scroll")).verticalScrollBar();
    QWidget& last = find(QStringLiteral("message-3"));
    // The scroll range is known only after the new messages are laid out, so the position is
    // awaited; both values are 0 while everything still fits.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() > 0; }));
    // The lowest visible line is the scroll position plus the viewport's height. At position 300
    // with a viewport 400 high that is 700, so the last message's bottom edge, measured in the
    // scrolled widget, may be at most 700.
    EXPECT_GE(bar->value() +
                  find<QScrollArea>(QStringLiteral("session-scroll")).viewport()->height(),
              last.mapTo(find<QScrollArea>(QStringLiteral("session-scroll")).widget(),
                         QPoint(0, last.height()))
                  .y());

    find<QAbstractButton>(QStringLiteral("toggle-patch")).click();
    EXPECT_FALSE(patch.expanded());
    EXPECT_FALSE(find(QStringLiteral("patch-added")).isVisible());

    type(composer, QStringLiteral("Thanks"));
    auto& send = find<QAbstractButton>(QStringLiteral("send-message"));
    EXPECT_TRUE(send.isEnabled());
    send.click();
    EXPECT_TRUE(composer.toPlainText().isEmpty());
    EXPECT_NE(mainWindow().findChild<QWidget*>(QStringLiteral("message-5")), nullptr);
    mainWindow().resize(1040, 730);
    saveScreenshot(mainWindow(), QStringLiteral("demo-after-test"));

    find<QAbstractButton>(QStringLiteral("new-session")).click();
    // The previous session's screen goes once the event loop deletes it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both sessions use the same object names, so these lookups are sure to mean the new session
    // only now that the old widgets are deleted.
    EXPECT_TRUE(find(QStringLiteral("composer")).isVisible());
    // In a new session the suggestion's button exists but stays hidden, so the lookup finds a
    // widget and only its visibility is checked.
    EXPECT_EQ(mainWindow().findChild<QWidget*>(QStringLiteral("suggest-test"))->isVisible(), false);

    find<QAbstractButton>(QStringLiteral("leave-demo")).click();
    EXPECT_EQ(app.root().screen(), AccountView::Screen::form);
    // Covers the whole run from launch on: neither starting up nor any step of the demo may have
    // sent a request.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ShellWidgetTest, ForgotPasswordOpensRecoveryWithTheFormsEmail)
{
    launch();
    type(find<QLineEdit>(QStringLiteral("email")), QStringLiteral("ada@example.com"));
    find<QAbstractButton>(QStringLiteral("forgot-password")).click();
    auto* sheet = mainWindow().findChild<QWidget*>(QStringLiteral("account-recovery"));
    ASSERT_NE(sheet, nullptr);
    // The sheet can be found before it is on screen, so being visible is awaited separately from
    // being there.
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("recovery-email"))->text(),
              QStringLiteral("ada@example.com"));
    // Carrying the email over is not enough to allow a reset; the rest of the sheet is still
    // empty.
    EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("reset-password"))->isEnabled());
    saveScreenshot(*sheet, QStringLiteral("account-recovery"));

    sheet->findChild<QAbstractButton*>(QStringLiteral("recovery-done"))->click();
    EXPECT_EQ(app.root().recovery(), nullptr);
}

TEST_F(ShellWidgetTest, ARelaunchHandsItsLinkToTheOpenWindow)
{
    QTemporaryDir folder;
    // Stands for the process that is already running. The relaunch below is given the same two
    // folders, which is how the two find each other, although both live in this test.
    SingleInstance running(folder.path(), folder.path());
    ASSERT_EQ(awaitTask(running.claim({})), SingleInstance::Role::running);
    // Nothing else connects the two here: without this line the hand-over would succeed and the
    // application would hear nothing of it.
    QObject::connect(&running, &SingleInstance::received, &app, &VelquarinVodaApp::open);
    const QString id = QStringLiteral("7f1c2a4e-5b3d-4c6f-8a9e-0d1b2c3e4f5a");
    const QJsonObject chat{{QStringLiteral("id"), id},
                           {QStringLiteral("title"), QStringLiteral("Plan")}};
    serveSignedInLists(server, QJsonArray{chat});
    server.on("GET", QStringLiteral("/api/chats/") + id,
              FakeReply::json(200, QJsonObject{{QStringLiteral("chat"), chat},
                                               {QStringLiteral("posts"), QJsonArray()}}));
    launch();
    signInThroughTheForm();
    // The window is closed so that the hand-over has to bring it back and not merely reach a
    // window in view.
    mainWindow().close();

    // The scheme and the id in capitals, as a person may type them.
    QUrl link(server.originText() + QStringLiteral("/c/") + id.toUpper());
    link.setScheme(QStringLiteral("VELQUARIN-CODE"));
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/home/ada/plan.md"));
    SingleInstance relaunch(folder.path(), folder.path());
    ASSERT_EQ(awaitTask(relaunch.claim({link, file})), SingleInstance::Role::handedOver);

    EXPECT_TRUE(mainWindow().isVisible());
    // A link that is waiting for a sign-in would be held here. The user is signed in, so it has
    // already been passed on to the client view.
    EXPECT_EQ(app.root().incoming(), std::nullopt);
    // Only the file goes the way of shared files; the link in the same hand-over must not be
    // listed among them.
    EXPECT_EQ(shared.opened, QList<QUrl>{file});
    // A link from outside is first shown with its address and opens nothing until "link-open" is
    // clicked.
    ASSERT_TRUE(waitUntil([&] {
        return mainWindow().findChild<QPlainTextEdit*>(QStringLiteral("link-address")) != nullptr;
    }));
    EXPECT_EQ(find<QPlainTextEdit>(QStringLiteral("link-address")).toPlainText(),
              link.toString(QUrl::FullyEncoded));

    find<QAbstractButton>(QStringLiteral("link-open")).click();
    // The link carries the id in capitals, but the selected chat has it in lower case, as the
    // server lists it, so the id is normalised on the way.
    ASSERT_TRUE(waitUntil([&] { return signedInWorkspace().openChat().selected() == id; }));
    EXPECT_EQ(find<ClientViewWidget>(QStringLiteral("client-view")).view().sheet(), std::nullopt);
    EXPECT_TRUE(find(QStringLiteral("conversation-view")).isVisible());
}

TEST_F(ShellWidgetTest, ClosingTheWindowsLeavesTheApplicationAndThisMac)
{
    // Set before the launch, so the application finds a tray from the start and closing a window
    // may hide it.
    tray = true;
    launch();
    // With Qt's default of true, closing the last window would end the application, and the tray
    // icon with it.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    mainWindow().close();
    EXPECT_FALSE(mainWindow().isVisible());

    auto* menu = app.trayIcon()->contextMenu();
    ASSERT_NE(menu, nullptr);
    // The window did not exist before this; the menu's action creates it even though the main
    // window is closed.
    menu->findChild<QAction*>(QStringLiteral("open-this-mac"))->trigger();
    QWidget* thisMac = app.window(QStringLiteral("this-mac"));
    ASSERT_NE(thisMac, nullptr);
    EXPECT_TRUE(thisMac->isVisible());
    EXPECT_EQ(thisMac->windowTitle(), QStringLiteral("This Computer"));
    EXPECT_EQ(thisMac->size(), QSize(620, 640));
    EXPECT_EQ(thisMac->minimumSize(), QSize(520, 480));
    saveScreenshot(*thisMac, QStringLiteral("this-mac"));
}

TEST_F(ShellWidgetTest, ClickingTheTrayIconBringsTheChatsWindowBack)
{
    tray = true;
    launch();
    ASSERT_TRUE(waitUntil([&] { return app.trayIcon()->isVisible(); }));
    mainWindow().close();
    ASSERT_FALSE(mainWindow().isVisible());

    // The desktop's own menu of the icon is the tray menu; a click on the icon itself opens
    // the window again, where it was left.
    Q_EMIT app.trayIcon()->activated(QSystemTrayIcon::Trigger);
    // The signal is emitted by hand in place of a real click, and the window is shown within that
    // call. Becoming active is up to the window system, so that alone is awaited below.
    EXPECT_TRUE(mainWindow().isVisible());
    EXPECT_FALSE(mainWindow().isMinimized());
    EXPECT_TRUE(waitUntil([&] { return mainWindow().isActiveWindow(); }));
    EXPECT_EQ(app.root().screen(), AccountView::Screen::form);
    EXPECT_FALSE(app.trayIcon()->contextMenu()->isVisible());
}

TEST_F(ShellWidgetTest, WithoutATrayClosingTheMainWindowMinimisesIt)
{
    launch();
    EXPECT_FALSE(app.trayIcon()->isVisible());
    // The desktop's tray may come and go while the application runs.
    const struct
    {
        const char* desktop;
        bool tray;
    } desktops[] = {{"without a tray", false}, {"a tray came up", true}, {"it went away", false}};
    // The flag is changed while the application runs, so what closing does must be decided at each
    // close and not once at launch.
    for (const auto& desktop : desktops) {
        tray = desktop.tray;
        // Brings the window back from whatever the previous round left, hidden or minimised, so
        // that each round starts from a window in view.
        app.openWindow(QStringLiteral("main"));
        ASSERT_TRUE(mainWindow().isVisible() && !mainWindow().isMinimized()) << desktop.desktop;

        mainWindow().close();
        // A hidden window can be reached again only through the tray icon. Without a tray, closing
        // therefore minimises, which leaves an entry to click on.
        if (desktop.tray) {
            EXPECT_FALSE(mainWindow().isVisible()) << desktop.desktop;
            EXPECT_TRUE(app.trayIcon()->isVisible()) << desktop.desktop;
        } else {
            // Still in the task bar, and in the background for the alert check.
            EXPECT_TRUE(mainWindow().isVisible()) << desktop.desktop;
            EXPECT_TRUE(mainWindow().isMinimized()) << desktop.desktop;
            EXPECT_FALSE(ApplicationFront()()) << desktop.desktop;
        }
    }
}

TEST_F(ShellWidgetTest, AppearanceAppliesToTheMainWindowOnly)
{
    // "sepia" is no known scheme and must act like "system". The expected values take the desktop
    // running the tests to be light.
    const struct
    {
        const char* stored;
        bool dark;
    } cases[] = {{"dark", true}, {"light", false}, {"system", false}, {"sepia", false}};
    launch();
    app.openWindow(QStringLiteral("this-mac"));
    // Taken from the application and not from a window, so it stays the reference for the
    // desktop's own colour whatever scheme the main window has.
    const QColor desktop = QApplication::palette().color(QPalette::Window);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored);
        preferences.setValue(QStringLiteral("appearance"), QString::fromUtf8(row.stored));
        app.applyAppearance();
        const QColor window = mainWindow().palette().color(QPalette::Window);
        // Lightness runs from 0 to 255, and below 100 counts as dark in these tests.
        EXPECT_EQ(window.lightness() < 100, row.dark);
        EXPECT_EQ(app.window(QStringLiteral("this-mac"))->palette().color(QPalette::Window),
                  desktop);
        // These rows come after "dark" and "light", so an exact match shows that the earlier
        // scheme was taken off again. The lightness check alone would accept any light colour.
        if (QString::fromUtf8(row.stored) == QLatin1String("system") ||
            QString::fromUtf8(row.stored) == QLatin1String("sepia")) {
            EXPECT_EQ(window, desktop);
        }
    }
    preferences.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    app.applyAppearance();
    find<QAbstractButton>(QStringLiteral("offline-demo")).click();
    saveScreenshot(mainWindow(), QStringLiteral("demo-session-dark"));
}

TEST_F(ShellWidgetTest, AThemeChosenInTheSettingsAppliesAtOnce)
{
    serveSignedInLists(server);
    launch();
    signInThroughTheForm();
    const QColor desktop = QApplication::palette().color(QPalette::Window);
    auto& client = find<ClientViewWidget>(QStringLiteral("client-view"));
    client.view().setSheet(Sheet(QStringLiteral("tools")));
    ASSERT_TRUE(client.sheetHost());
    client.sheetHost()->findChild<QAbstractButton*>(QStringLiteral("settings-appearance"))->click();
    // Asks for the sheet host on each call, so the helper holds no pointer to a sheet that may
    // have been replaced.
    const auto choose = [&](const char* theme) {
        client.sheetHost()
            ->findChild<QAbstractButton*>(QStringLiteral("appearance-") + QString::fromUtf8(theme))
            ->click();
    };
    choose("dark");
    // One click does both: it stores the choice and repaints the window, without applyAppearance()
    // being called from here.
    EXPECT_EQ(preferences.value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
    EXPECT_LT(mainWindow().palette().color(QPalette::Window).lightness(), 100);
    choose("system");
    EXPECT_EQ(mainWindow().palette().color(QPalette::Window), desktop);
}

// Switched in the Tools sheet, the scheme reaches the sheet in front, the sheets and dialogs
// opened afterwards and the row menus, and their text reads in it; switched back, the widgets
// made meanwhile read in the light scheme again.
TEST_F(ShellWidgetTest, TheSchemeChosenInToolsReachesItsSheetsDialogsAndMenus)
{
    ASSERT_NO_THROW(signInWithAChat());
    auto& client = find<ClientViewWidget>(QStringLiteral("client-view"));
    auto& chats = find<QListWidget>(QStringLiteral("chat-list"));
    const auto isDark = [](const QWidget& widget) {
        return widget.palette().color(QPalette::Window).lightness() < 100;
    };
    // Returns null when no sheet came up, so callers assert the result before using it.
    const auto openTools = [&] {
        find<QAbstractButton>(QStringLiteral("open-tools")).click();
        EXPECT_TRUE(
            waitUntil([&] { return client.sheetHost() && client.sheetHost()->isVisible(); }));
        return client.sheetHost();
    };
    const auto chooseTheme = [&](SheetHost* tools, const QString& theme) {
        tools->findChild<QAbstractButton*>(QStringLiteral("settings-appearance"))->click();
        tools->findChild<QAbstractButton*>(QStringLiteral("appearance-") + theme)->click();
    };

    SheetHost* tools = openTools();
    ASSERT_TRUE(tools);
    chooseTheme(tools, QStringLiteral("dark"));
    EXPECT_TRUE(isDark(mainWindow()));
    // The sheet in front was made in the light scheme.
    EXPECT_TRUE(isDark(*tools));
    // The helper returns the texts that fail, so comparing with an empty list makes a failure
    // print them instead of a bare false.
    EXPECT_EQ(unreadableText(*tools), QStringList());
    saveScreenshot(*tools, QStringLiteral("tools-appearance-dark"));
    tools->findChild<QAbstractButton*>(QStringLiteral("tools-done"))->click();
    // Without this wait, openTools() could take the sheet that is still closing for the new one.
    ASSERT_TRUE(waitUntil([&] { return !client.sheetHost(); }));

    // This sheet is made while the dark scheme is on, whereas the first was changed over while
    // open; the two get their colours at different moments.
    tools = openTools();
    ASSERT_TRUE(tools);
    EXPECT_TRUE(isDark(*tools));
    EXPECT_EQ(unreadableText(*tools), QStringList());
    tools->findChild<QAbstractButton*>(QStringLiteral("tools-done"))->click();
    ASSERT_TRUE(waitUntil([&] { return !client.sheetHost(); }));
    EXPECT_EQ(unreadableText(mainWindow()), QStringList());
    saveScreenshot(mainWindow(), QStringLiteral("main-window-dark"));

    const QPoint row = chats.visualItemRect(chats.item(0)).center();
    // The event takes the position twice, within the viewport and on the screen. It goes to the
    // viewport, because that is the widget under the pointer on a real right click.
    QContextMenuEvent press(QContextMenuEvent::Mouse, row, chats.viewport()->mapToGlobal(row));
    QApplication::sendEvent(chats.viewport(), &press);
    // The menu does not block: sendEvent() has returned while it is open, so it can be picked up
    // as the active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(isDark(*menu));
    QAction* remove = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Delete"))
            remove = action;
    ASSERT_NE(remove, nullptr);
    // Triggering an action from code does not close its menu as a click would, so the menu is
    // closed by hand to leave the question in front.
    remove->trigger();
    menu->close();
    auto* question = mainWindow().findChild<QMessageBox*>(QStringLiteral("delete-question"));
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(waitUntil([&] { return question->isVisible(); }));
    EXPECT_TRUE(isDark(*question));
    EXPECT_EQ(unreadableText(*question), QStringList());
    saveScreenshot(*question, QStringLiteral("delete-question-dark"));
    // Cancelling keeps the chat, so the list still has its row when the light scheme is checked at
    // the end.
    question->button(QMessageBox::Cancel)->click();

    tools = openTools();
    ASSERT_TRUE(tools);
    chooseTheme(tools, QStringLiteral("light"));
    EXPECT_FALSE(isDark(mainWindow()));
    EXPECT_FALSE(isDark(*tools));
    EXPECT_EQ(unreadableText(*tools), QStringList());
    // By now the main window holds widgets made under either scheme, and all their text must read
    // in the light one.
    EXPECT_EQ(unreadableText(mainWindow()), QStringList());
}

// A dialog opened over the This Computer window keeps the desktop's palette, as that window
// does, while the main window is dark.
TEST_F(ShellWidgetTest, TheThisComputerWindowsDialogsKeepTheDesktopsPalette)
{
    launch();
    const QColor desktop = QApplication::palette().color(QPalette::Window);
    preferences.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    app.applyAppearance();
    app.openWindow(QStringLiteral("this-mac"));
    QWidget* thisMac = app.window(QStringLiteral("this-mac"));
    // The two boxes differ in nothing that matters but their parent, so the parent decides which
    // palette a dialog gets.
    QMessageBox* over =
        questionBox(u"over-this-mac"_s, u"Stop hosting?"_s, u"Sessions end."_s, thisMac);
    QMessageBox* overMain =
        questionBox(u"over-main"_s, u"Sign out?"_s, u"Sessions end."_s, &mainWindow());
    // show() returns at once, so both boxes are open together and are compared under the same
    // stored scheme.
    over->show();
    overMain->show();
    EXPECT_EQ(over->palette().color(QPalette::Window), desktop);
    EXPECT_LT(overMain->palette().color(QPalette::Window).lightness(), 100);
    over->close();
    overMain->close();
}

// Launched with the dark scheme stored, every screen of the main window reads from the start:
// widgets made before they are put into the window take the scheme too.
TEST_F(ShellWidgetTest, ALaunchInTheDarkSchemeReadsFromTheStart)
{
    // Stored before the launch, so the scheme has to be picked up while the widgets are being
    // built and not by a later call.
    preferences.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    launch();
    EXPECT_LT(mainWindow().palette().color(QPalette::Window).lightness(), 100);
    EXPECT_EQ(unreadableText(mainWindow()), QStringList());
    saveScreenshot(mainWindow(), QStringLiteral("sign-in-dark"));
    // The demo's widgets are made only now, after the scheme was applied, and so are a second
    // case.
    find<QAbstractButton>(QStringLiteral("offline-demo")).click();
    EXPECT_EQ(unreadableText(mainWindow()), QStringList());
}

// A conversation in the dark scheme: the author lines, the composer's placeholder, and a Send
// that is disabled until there is something to send and looks it.
TEST_F(ShellWidgetTest, AConversationReadsInTheDarkSchemeAndItsDisabledSendLooksDisabled)
{
    // The number serves both as timestamp and as part of the id: 1 gives the entry "e1", 2 gives
    // "e2".
    const auto entry = [](const QString& role, const QString& text, int at) {
        return QJsonObject{
            {u"entryId"_s, u"e%1"_s.arg(at)},
            {u"message"_s,
             QJsonObject{{u"role"_s, role}, {u"content"_s, text}, {u"timestamp"_s, at}}}};
    };
    server.on(
        "GET", u"/api/chats/c1",
        FakeReply::json(
            200, QJsonObject{{u"chat"_s, trip()},
                             {u"messages"_s, QJsonArray{entry(u"user"_s, u"When?"_s, 1),
                                                        entry(u"assistant"_s, u"Friday."_s, 2)}}}));
    // Send stays disabled until the chat has its live connection, so without this endpoint the
    // last wait of the test would time out.
    server.websocket(u"/api/ws");
    preferences.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    ASSERT_NO_THROW(signInWithAChat());
    auto& client = find<ClientViewWidget>(QStringLiteral("client-view"));
    client.view().workspace().openChat().select(u"c1"_s);
    // One author line per served message, so two of them mean that the whole conversation is on
    // screen.
    ASSERT_TRUE(waitUntil([&] {
        return mainWindow().findChildren<QLabel*>(QStringLiteral("post-role")).size() == 2;
    }));

    const QPalette window = mainWindow().palette();
    EXPECT_LT(window.color(QPalette::Window).lightness(), 100);
    EXPECT_EQ(unreadableText(mainWindow()), QStringList());
    auto& composer = find<QPlainTextEdit>(QStringLiteral("composer"));
    // The placeholder is drawn in a colour of its own, so it is measured here against each ground
    // colour of the palette.
    for (const QColor& ground : groundColors(window))
        EXPECT_GE(Contrast::ratio(composer.palette().color(QPalette::PlaceholderText), ground),
                  Contrast::readable);
    saveScreenshot(mainWindow(), QStringLiteral("conversation-dark"));

    // The strongest contrast any of the button's pixels has with the window.
    auto& send = find<QAbstractButton>(QStringLiteral("send-message"));
    // Measures the button as drawn, since a palette can say one thing and the style paint another.
    // The ratio is 1 for equal colours and grows with the difference, so 1 is the lowest start.
    const auto strongest = [&] {
        const QImage drawn = send.grab().toImage();
        double most = 1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                most = std::max(
                    most, Contrast::ratio(drawn.pixelColor(x, y), window.color(QPalette::Window)));
        return most;
    };
    ASSERT_FALSE(send.isEnabled());
    // Has to be measured before typing, because the same button is enabled afterwards.
    const double disabled = strongest();
    type(composer, u"Hello"_s);
    // Once the chat's live connection is up.
    ASSERT_TRUE(waitUntil([&] { return send.isEnabled(); }));
    const double enabled = strongest();
    // Two conditions: the enabled button must stand out by itself, and the disabled one must reach
    // less than half of that. With 8.0 enabled, the disabled one has to stay under 4.0.
    EXPECT_GE(enabled, 3.0);
    EXPECT_LT(disabled, enabled / 2) << disabled << " against " << enabled;
}

} // namespace
