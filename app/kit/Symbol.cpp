#include "app/kit/Symbol.h"

#include <QHash>

QIcon symbol(const QString& name)
{
    // The freedesktop icon that stands for each symbol the screens name.
    static const QHash<QString, QString> themeNames{
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("computer")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("globe"), QStringLiteral("applications-internet")},
        {QStringLiteral("hand.raised"), QStringLiteral("security-medium")},
        {QStringLiteral("lock"), QStringLiteral("changes-prevent")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("person.3"), QStringLiteral("system-users")},
        {QStringLiteral("server.rack"), QStringLiteral("network-server")},
    };
    const auto found = themeNames.constFind(name);
    return found == themeNames.constEnd() ? QIcon() : QIcon::fromTheme(*found);
}
