#include "tests/support/ApplicationProcess.h"
#include "tests/support/FakeTrayWatcher.h"
#include "tests/support/WaitUntil.h"
#include "tests/x11/X11Desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gmock/gmock.h>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Waits for a program that starts or ends, not a measure of its speed.
constexpr int patience = 60'000;
// What the quit promises: the host's shutdown is given 10 s.
constexpr int quitBound = 20'000;

// The desktop's accessibility bus, as a screen reader's session has it: started by asking the
// session bus for its address.
QString accessibilityBus()
{
    const QDBusReply<QString> address =
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s));
    return address.isValid() ? address.value() : QString();
}

// How many applications have joined the accessibility registry on that bus.
int accessibleApplications(const QDBusConnection& bus)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        u"org.a11y.atspi.Registry"_s, u"/org/a11y/atspi/accessible/root"_s,
        u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.a11y.atspi.Accessible"_s << u"ChildCount"_s;
    const QDBusReply<QDBusVariant> count = QDBusConnection(bus).call(get);
    return count.isValid() ? count.value().variant().toInt() : 0;
}

// The application program on an X11 desktop, ended by SIGTERM as the end of a session or `kill`
// ends it, with and without a tray (a StatusNotifierWatcher of the test's own on the session
// bus) and with the accessibility bridge on.
class QuitOnX11Test : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.connected()) << "no X server: run through with-window-manager";
        ASSERT_TRUE(waitUntil([&] { return desktop.managed(); }, patience))
            << "the window manager did not start";
    }

    // Whether the application keeping its data in `data` serves its event loop, where SIGTERM
    // asks for the quit: its window is up, and a second start hands over to it.
    bool serving(const QProcess& app, const QTemporaryDir& data,
                 const QProcessEnvironment& environment)
    {
        if (!waitUntil([&] { return desktop.activeProcess() == app.processId(); }, patience))
            return false;
        const std::unique_ptr<QProcess> second = startApplication(data.path(), {}, environment);
        waitUntil([&] { return second->state() == QProcess::NotRunning; }, patience);
        return second->state() == QProcess::NotRunning &&
               second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0;
    }

    X11Desktop desktop;
};

TEST_F(QuitOnX11Test, SigtermEndsTheApplicationThroughItsQuitWhateverTheTrayDoes)
{
    enum class Tray
    {
        none,
        answering,
        // Its host is busy: while the test waits for the application, nothing answers.
        silent,
    };
    const struct
    {
        const char* desktop;
        Tray tray;
        bool bridge;
    } desktops[] = {
        {"without a tray", Tray::none, false},
        {"with a tray", Tray::answering, false},
        {"with a tray that stops answering", Tray::silent, false},
        // The bridge last: its bus stays on the session once started.
        {"with a tray and the accessibility bridge on", Tray::answering, true},
        {"with a tray that stops answering and the accessibility bridge on", Tray::silent, true},
    };
    for (const auto& desktop : desktops) {
        SCOPED_TRACE(desktop.desktop);
        std::unique_ptr<FakeTrayWatcher> watcher;
        if (desktop.tray != Tray::none) {
            watcher = std::make_unique<FakeTrayWatcher>();
            ASSERT_TRUE(watcher->registered());
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        std::optional<QDBusConnection> accessibility;
        if (desktop.bridge) {
            const QString address = accessibilityBus();
            ASSERT_FALSE(address.isEmpty()) << "no accessibility bus";
            accessibility = QDBusConnection::connectToBus(address, u"accessibility"_s);
            environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        }
        QTemporaryDir data;
        const std::unique_ptr<QProcess> app = startApplication(data.path(), {}, environment);
        ASSERT_TRUE(app->waitForStarted());
        ASSERT_TRUE(serving(*app, data, environment));
        if (watcher) {
            // The icon is in the tray.
            ASSERT_TRUE(waitUntil([&] { return !watcher->items().isEmpty(); }, patience));
        }
        if (accessibility) {
            ASSERT_TRUE(
                waitUntil([&] { return accessibleApplications(*accessibility) > 0; }, patience));
        }

        ASSERT_GT(app->processId(), 0);
        ASSERT_EQ(::kill(pid_t(app->processId()), SIGTERM), 0);
        if (desktop.tray == Tray::silent)
            app->waitForFinished(quitBound);
        else
            waitUntil([&] { return app->state() == QProcess::NotRunning; }, quitBound);
        const bool ended = app->state() == QProcess::NotRunning;
        if (!ended) {
            app->kill();
            app->waitForFinished();
        }
        EXPECT_TRUE(ended);
        // Not the signal's own ending: the quit ended the event loop.
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app->exitCode(), 0);
        if (accessibility)
            QDBusConnection::disconnectFromBus(u"accessibility"_s);
    }
}

} // namespace
