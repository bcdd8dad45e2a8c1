#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

// What the desktop passes on a launch (`%U`): links in the application's own scheme and files,
// as URIs or as plain paths from a terminal. Paths are resolved against the launching
// process's folder here, since the running instance that receives them has its own.
namespace LaunchArguments {

QList<QUrl> urls(const QStringList& arguments, const QString& workingFolder);

// The desktop's leave to take the focus that came with the launch: the Wayland activation
// token, else the X11 startup id. Read before the application object is made, since Qt's X11
// plugin takes the startup id out of the environment.
QString activationToken();

} // namespace LaunchArguments
