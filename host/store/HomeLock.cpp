#include "host/store/HomeLock.h"

#include "host/HostError.h"
#include "host/store/HostPaths.h"

#include <QFile>
#include <QHash>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

void HomeLock::acquire(const QString& home)
{
    static std::mutex guardian;
    // Lock file paths and the descriptors whose locks this process holds; never closed, so the
    // lock lasts as long as the process.
    static QHash<QString, int> held;

    const std::lock_guard<std::mutex> guard(guardian);
    HostPaths::directory(home);
    const QString path = home + QStringLiteral("/host.lock");
    if (held.contains(path))
        return;

    // Close-on-exec, so that agent processes never inherit the lock and keep it after we exit.
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw HostError(QStringLiteral("state_unwritable"),
                        QStringLiteral("Could not open %1.").arg(path));
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        held.insert(path, descriptor);
        // What the last holder was writing when it was killed; nobody else writes here now.
        HostPaths::discardTemporaries(home);
        return;
    }
    ::close(descriptor);
    throw HostError(
        QStringLiteral("host_busy"),
        QStringLiteral("Another Velquarin host (the desktop app, or velquarin-host run or a "
                       "folder command) is using %1. Quit it, then try again.")
            .arg(home));
}
