#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>

// Every test program runs inside one Qt application, so coroutines, sockets and widgets have
// the event loop they expect.
int main(int argc, char* argv[])
{
    // The browser engine refuses to start its sandbox as root, which is how CI runs.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    // What the tests handed to deleteLater (network managers with their threads among them) goes
    // while the application still stands, not during the process's exit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Taking down Qt 6.4's Wayland connection may deadlock with its event thread; a program on
    // a test's own compositor ends without, the compositor going with the run.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        std::_Exit(failed);
    }
    return failed;
}
