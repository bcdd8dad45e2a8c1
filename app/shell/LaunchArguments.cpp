#include "app/shell/LaunchArguments.h"

#include <QDir>
#include <QFileInfo>

namespace LaunchArguments {

QList<QUrl> urls(const QStringList& arguments, const QString& workingFolder)
{
    const QDir folder(workingFolder);
    QList<QUrl> found;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        // An existing file wins over a reading as a URL: "notes:today.txt" is a file name.
        const QString path = folder.absoluteFilePath(argument);
        const QUrl url(argument, QUrl::StrictMode);
        if (QFileInfo::exists(path) || !url.isValid() || url.scheme().isEmpty())
            found.append(QUrl::fromLocalFile(QDir::cleanPath(path)));
        else
            found.append(url);
    }
    return found;
}

QString activationToken()
{
    const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}

} // namespace LaunchArguments
