#include <QApplication>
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
    return failed;
}
