#include "app/kit/Symbol.h"

#include <QHash>

namespace {

// The freedesktop icon that stands for each symbol the screens name.
const QHash<QString, QString>& themeNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"),
         QStringLiteral("text-x-script")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up")},
        {QStringLiteral("circle"), QStringLiteral("radio-symbolic")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("computer")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("text-x-generic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("function"), QStringLiteral("accessories-calculator")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("globe"), QStringLiteral("applications-internet")},
        {QStringLiteral("hand.raised"), QStringLiteral("security-medium")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("computer")},
        {QStringLiteral("lock"), QStringLiteral("changes-prevent")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("network.slash"), QStringLiteral("network-offline")},
        {QStringLiteral("person"), QStringLiteral("avatar-default")},
        {QStringLiteral("person.3"), QStringLiteral("system-users")},
        {QStringLiteral("server.rack"), QStringLiteral("network-server")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-new")},
        {QStringLiteral("terminal"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("terminal.fill"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("testtube.2"), QStringLiteral("applications-science")},
        {QStringLiteral("wifi.exclamationmark"), QStringLiteral("network-offline")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("window-close-symbolic")},
    };
    return names;
}

} // namespace

QIcon symbol(const QString& name)
{
    // Desktops without a theme of their own (and the offscreen platform) still find icons.
    static const bool fallbackSet = [] {
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(fallbackSet);
    const auto found = themeNames().constFind(name);
    return found == themeNames().constEnd() ? QIcon() : QIcon::fromTheme(*found);
}
