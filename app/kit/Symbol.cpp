#include "app/kit/Symbol.h"

#include "app/kit/FadedWhenDisabled.h"

#include <QHash>
#include <QStandardPaths>

namespace {

// The freedesktop icon that stands for each symbol the screens name.
const QHash<QString, QString>& themeNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("document-save")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh")},
        {QStringLiteral("arrow.up"), QStringLiteral("go-up")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("go-up")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("arrowshape.turn.up.left"), QStringLiteral("mail-reply-sender-symbolic")},
        {QStringLiteral("bell"), QStringLiteral("preferences-system-notifications-symbolic")},
        {QStringLiteral("bubble.left"), QStringLiteral("chat-message-new-symbolic")},
        {QStringLiteral("bubble.left.and.bubble.right"),
         QStringLiteral("chat-message-new-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("chart.bar"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checklist"), QStringLiteral("view-list-bullet-symbolic")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("emblem-default-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"),
         QStringLiteral("text-x-script")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up")},
        {QStringLiteral("circle"), QStringLiteral("radio-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("appointment-soon")},
        {QStringLiteral("curlybraces"), QStringLiteral("text-x-script")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("computer")},
        {QStringLiteral("diamond"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("doc"), QStringLiteral("x-office-document")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("text-x-generic")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more-symbolic")},
        {QStringLiteral("exclamationmark.shield"), QStringLiteral("dialog-error-symbolic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("flag"), QStringLiteral("emblem-important-symbolic")},
        {QStringLiteral("flask"), QStringLiteral("applications-science-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("function"), QStringLiteral("accessories-calculator")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("globe"), QStringLiteral("applications-internet")},
        {QStringLiteral("graduationcap"), QStringLiteral("applications-science")},
        {QStringLiteral("hand.raised"), QStringLiteral("security-medium")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("computer")},
        {QStringLiteral("laptopcomputer.trianglebadge.exclamationmark"),
         QStringLiteral("computer-fail-symbolic")},
        {QStringLiteral("link"), QStringLiteral("insert-link")},
        {QStringLiteral("lock"), QStringLiteral("changes-prevent")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("network.slash"), QStringLiteral("network-offline")},
        {QStringLiteral("paperclip"), QStringLiteral("mail-attachment-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("person"), QStringLiteral("avatar-default")},
        {QStringLiteral("person.2"), QStringLiteral("system-users")},
        {QStringLiteral("person.3"), QStringLiteral("system-users")},
        {QStringLiteral("person.badge.plus"), QStringLiteral("contact-new-symbolic")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("avatar-default")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic")},
        {QStringLiteral("photo.on.rectangle"), QStringLiteral("insert-image")},
        {QStringLiteral("pin.fill"), QStringLiteral("view-pin-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("plus.circle"), QStringLiteral("list-add")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("system-log-out")},
        {QStringLiteral("server.rack"), QStringLiteral("network-server")},
        {QStringLiteral("shippingbox"), QStringLiteral("package-x-generic")},
        {QStringLiteral("sparkles"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-new")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-app-grid-symbolic")},
        {QStringLiteral("stop.circle"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("terminal"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("terminal.fill"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("testtube.2"), QStringLiteral("applications-science")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete-symbolic")},
        {QStringLiteral("tray"), QStringLiteral("document-open-recent")},
        {QStringLiteral("wifi.exclamationmark"), QStringLiteral("network-offline")},
        {QStringLiteral("wifi.slash"), QStringLiteral("network-wireless-offline-symbolic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("xmark.circle"), QStringLiteral("edit-clear")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("window-close-symbolic")},
    };
    return names;
}

// Desktops without a theme of their own (and the offscreen platform) still find the theme's
// icons: the platforms that bring no theme also bring no icon folders.
void ensureThemeFallback()
{
    static const bool done = [] {
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        QStringList paths = QIcon::themeSearchPaths();
        const QStringList shared =
            QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                      QStandardPaths::LocateDirectory);
        for (const QString& folder : shared)
            if (!paths.contains(folder))
                paths.append(folder);
        QIcon::setThemeSearchPaths(paths);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

QIcon symbol(const QString& name)
{
    ensureThemeFallback();
    const auto found = themeNames().constFind(name);
    if (found == themeNames().constEnd())
        return QIcon();
    return QIcon(new FadedWhenDisabled(QIcon::fromTheme(*found)));
}

QStringList symbolNames()
{
    return themeNames().keys();
}
