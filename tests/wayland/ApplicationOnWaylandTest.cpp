#include "tests/support/ApplicationProcess.h"
#include "tests/wayland/WaylandFixture.h"

#include <QTemporaryDir>
#include <QWidget>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The application program itself on the compositor, started as the desktop starts it: nothing
// but the session says which window system to use, and no tray is there.
class ApplicationOnWaylandTest : public testing::Test
{
protected:
    void SetUp() override { expectCompositor(seat); }

    ~ApplicationOnWaylandTest() override
    {
        if (running && running->state() != QProcess::NotRunning) {
            running->kill();
            running->waitForFinished();
        }
    }

    std::unique_ptr<QProcess> start(const QStringList& arguments,
                                    const QString& activationToken = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The session alone says which window system to use.
        environment.remove(u"QT_QPA_PLATFORM"_s);
        if (!activationToken.isEmpty())
            environment.insert(u"XDG_ACTIVATION_TOKEN"_s, activationToken);
        return startApplication(data.path(), arguments, environment);
    }

    // Starts the running copy and waits for its window.
    std::optional<CompositorWindow> launch()
    {
        running = start({});
        if (!running->waitForStarted())
            return std::nullopt;
        const qint64 pid = running->processId();
        return Compositor::awaitWindow(
            [pid](const CompositorWindow& shown) { return shown.pid == pid; });
    }

    bool mainWindowFocused() const
    {
        const qint64 pid = running->processId();
        return Compositor::window([pid](const CompositorWindow& shown) {
                   return shown.pid == pid && shown.focused;
               })
            .has_value();
    }

    Seat seat;
    QTemporaryDir data;
    std::unique_ptr<QProcess> running;
};

TEST_F(ApplicationOnWaylandTest, ItStartsAsANativeWaylandWindow)
{
    const std::optional<CompositorWindow> window = launch();
    ASSERT_TRUE(window) << "the main window never came";
    EXPECT_EQ(window->shell, u"xdg_shell"_s);
    EXPECT_EQ(window->appId, u"com.velquarin.voda"_s);
    EXPECT_EQ(window->title, u"Velquarin Voda"_s);
    EXPECT_TRUE(waitUntil([&] { return mainWindowFocused(); }, 60'000));
    Compositor::screenshot(u"wayland-main-window"_s);
}

TEST_F(ApplicationOnWaylandTest, ClosingLeavesItOpenAndCtrlQEndsItWithoutATray)
{
    ASSERT_TRUE(launch()) << "the main window never came";
    ASSERT_TRUE(waitUntil([&] { return mainWindowFocused(); }, 60'000));

    // The compositor's close: with no tray, and no minimising on this desktop, the window stays.
    // Ctrl+Q reaches it only if it did, for the compositor gives the keys that follow the close
    // to the focused window.
    ASSERT_TRUE(Compositor::command(QStringLiteral("[pid=%1] kill").arg(running->processId())));
    seat.press(u"ctrl+q"_s);
    ASSERT_TRUE(running->waitForFinished(60'000)) << "Ctrl+Q left the application running";
    EXPECT_EQ(running->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running->exitCode(), 0);
}

TEST_F(ApplicationOnWaylandTest, ASecondStartHandsItsLinkOverAndBringsTheWindowForward)
{
    ASSERT_TRUE(launch()) << "the main window never came";
    // Another program's window takes the focus.
    QWidget other;
    other.setWindowTitle(u"Another program"_s);
    other.resize(400, 300);
    other.show();
    ASSERT_TRUE(Compositor::awaitWindow([](const CompositorWindow& shown) {
        return shown.title == u"Another program"_s && shown.focused;
    }));
    ASSERT_FALSE(mainWindowFocused());

    // The launcher asks the compositor for a token and starts the program with it and a link.
    const QString token = seat.activationToken();
    ASSERT_FALSE(token.isEmpty());
    std::unique_ptr<QProcess> second = start({u"velquarin-code://chat/1"_s}, token);
    ASSERT_TRUE(second->waitForFinished(60'000));
    EXPECT_EQ(second->exitCode(), 0);

    EXPECT_TRUE(waitUntil([&] { return mainWindowFocused(); }, 60'000))
        << "the running window was not brought forward";
    EXPECT_EQ(running->state(), QProcess::Running);
    Compositor::screenshot(u"wayland-brought-forward"_s);
}

} // namespace
