/*
 * Turns a screen's symbol name into a theme icon in two steps: a fixed table gives the desktop's
 * name for it, and Qt looks that name up in the current icon theme. The first request also settles
 * which theme is used, before anything is looked up.
 */
#include "app/shell/SymbolIcon.h"

#include <QHash>

namespace {

const QHash<QString, QString>& themeNames()
{
    // Built on the first call and shared by later ones. Two symbols may map to one icon:
    // "terminal" and "terminal.fill" both give "utilities-terminal".
    static const QHash<QString, QString> names{
        {QStringLiteral("chevron.left.forwardslash.chevron.right"),
         QStringLiteral("text-x-script")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-new")},
        {QStringLiteral("terminal"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("terminal.fill"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("person"), QStringLiteral("avatar-default")},
        {QStringLiteral("network.slash"), QStringLiteral("network-offline")},
        {QStringLiteral("wifi.exclamationmark"), QStringLiteral("network-offline")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("text-x-generic")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("testtube.2"), QStringLiteral("applications-science")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("computer")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
    };
    return names;
}

} // namespace

QIcon symbolIcon(const QString& symbol)
{
    // Desktops without a theme of their own (and the offscreen platform) still find icons.
    static const bool fallbackSet = [] {
        // Must run before the lookup below. As a static's initialiser it runs once, so a theme
        // name that becomes empty later is not replaced.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(fallbackSet);
    const QString name = themeNames().value(symbol);
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}
