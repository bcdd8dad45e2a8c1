#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <memory>

namespace {

// A home of the program's own, so that what Qt and the browser engine keep in a home (a file
// dialog's history, a certificate store, a profile, shader caches) never reaches the person's
// home, nor another test program's running at the same time. A home that is a temporary folder
// already (the session-bus and secret-service wrappers make one) is kept.
std::unique_ptr<QTemporaryDir> ownHome()
{
    const QString current = QDir(qEnvironmentVariable("HOME")).canonicalPath();
    const QString temporary = QDir::tempPath();
    if (!current.isEmpty() && current.startsWith(temporary + QLatin1Char('/')))
        return nullptr;
    auto home = std::make_unique<QTemporaryDir>();
    if (!home->isValid())
        return nullptr;
    qputenv("HOME", QFile::encodeName(home->path()));
    const auto below = [&home](const char* variable, const QString& folder) {
        qputenv(variable, QFile::encodeName(home->filePath(folder)));
    };
    below("XDG_CONFIG_HOME", QStringLiteral(".config"));
    below("XDG_DATA_HOME", QStringLiteral(".local/share"));
    below("XDG_CACHE_HOME", QStringLiteral(".cache"));
    below("XDG_STATE_HOME", QStringLiteral(".local/state"));
    return home;
}

} // namespace

// Every test program runs inside one Qt application, so coroutines, sockets and widgets have
// the event loop they expect.
int main(int argc, char* argv[])
{
    // The browser engine refuses to start its sandbox as root, which is how CI runs.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const std::unique_ptr<QTemporaryDir> home = ownHome();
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
        if (home)
            home->remove();
        std::_Exit(failed);
    }
    return failed;
}
