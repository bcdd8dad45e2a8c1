#include "app/shell/VelquarinVodaApp.h"
#include "tests/app/AccountFixture.h"
#include "tests/support/keys/Keystrokes.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <csignal>

namespace QuitTestLocal {

// Every way of quitting, from the key or the click in the real window (or the desktop's own
// request) to the application's event loop ending, on a desktop with a tray and on one without.
class QuitTest : public AccountFixture
{
protected:
    // A key pressed in `window` once it is the active window, as a person presses it.
    static void press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
        Keystrokes::press(*window.windowHandle(), key, modifiers);
    }

    // The main window's File menu opened by its Alt+F, and its first entry, "Quit Velquarin
    // Voda", taken with Return.
    static void quitFromTheFileMenu(QMainWindow& window)
    {
        press(window, Qt::Key_F, Qt::AltModifier);
        QMenu* file = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QAction* entry : window.menuBar()->actions())
                if (entry->menu() && entry->menu()->isVisible())
                    file = entry->menu();
            return file != nullptr;
        }));
        ASSERT_EQ(file->title(), QStringLiteral("&File"));
        ASSERT_EQ(file->activeAction(), file->findChild<QAction*>(QStringLiteral("quit")));
        Keystrokes::press(*file->windowHandle(), Qt::Key_Return);
    }

    // Runs the application's event loop with `ask` done once it runs: the loop's exit status,
    // or none when it is still running once the bound is reached.
    static std::optional<int> runAndQuit(VelquarinVodaApp& app, const std::function<void()>& ask)
    {
        bool bounded = false;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [&] {
            bounded = true;
            QCoreApplication::exit(-1);
        });
        QTimer::singleShot(0, &app, ask);
        bound.start(20'000);
        const int status = app.exec();
        if (bounded)
            return std::nullopt;
        return status;
    }
};

TEST_F(QuitTest, EveryWayOfQuittingEndsTheEventLoopThroughTheQuitWithOrWithoutATray)
{
    const struct
    {
        const char* way;
        bool needsTray;
        std::function<void(VelquarinVodaApp&)> ask;
    } ways[] = {
        {"Ctrl+Q in the main window", false,
         [](VelquarinVodaApp& app) {
             press(*app.window(QStringLiteral("main")), Qt::Key_Q, Qt::ControlModifier);
         }},
        {"File, Quit Velquarin Voda", false,
         [](VelquarinVodaApp& app) {
             quitFromTheFileMenu(*qobject_cast<QMainWindow*>(app.window(QStringLiteral("main"))));
         }},
        {"Ctrl+Q in the This Computer window", false,
         [](VelquarinVodaApp& app) {
             app.openWindow(QStringLiteral("this-mac"));
             press(*app.window(QStringLiteral("this-mac")), Qt::Key_Q, Qt::ControlModifier);
         }},
        {"Quit in the tray's menu", true,
         [](VelquarinVodaApp& app) {
             app.trayIcon()->contextMenu()->findChild<QAction*>(QStringLiteral("quit"))->trigger();
         }},
        {"SIGTERM", false,
         [](VelquarinVodaApp&) {
             std::raise(SIGTERM);
         }},
        // As the session manager asks at log-out.
        {"the desktop's quit", false,
         [](VelquarinVodaApp&) {
             QCoreApplication::quit();
         }},
    };
    for (const bool withTray : {false, true}) {
        for (const auto& way : ways) {
            if (way.needsTray && !withTray)
                continue;
            SCOPED_TRACE(std::string(way.way) + (withTray ? ", with a tray" : ", without a tray"));
            tray = withTray;
            VelquarinVodaApp app(services(), thisMacServices());
            int ready = 0;
            QObject::connect(&app, &VelquarinVodaApp::quitReady, [&] { ++ready; });
            app.start();
            EXPECT_EQ(runAndQuit(app, [&] { way.ask(app); }), 0);
            // The quit ran, once, and shut the host down before the loop ended.
            EXPECT_EQ(ready, 1);
        }
    }
}

} // namespace QuitTestLocal
