/*
 * Turns a symbol's name into an icon of the desktop theme and can keep such an icon drawn on a
 * label. Both symbol() overloads go through symbolIn(), which readies the theme lookup, finds the
 * theme's icon name in a fixed table, and wraps the icon first for its colour and then for its
 * faded state. showSymbol() stores the name and side on the label itself and draws from there, so
 * a redraw after a palette change shows what was asked for last. The table and the theme setup are
 * each made once, on first use, and shared from then on.
 */
#include "app/kit/Symbol.h"

#include "app/kit/FadedWhenDisabled.h"
#include "app/kit/PaletteFollower.h"
#include "app/kit/TintedSymbol.h"

#include <QHash>
#include <QLabel>
#include <QStandardPaths>

namespace {

// Where a label keeps the symbol it shows: its name and side.
const char* const shownSymbol = "velquarin-symbol";

// The freedesktop icon that stands for each symbol the screens name: the theme's symbolic one,
// which takes the text colour.
const QHash<QString, QString>& themeNames()
{
    // Built on the first call and kept for the life of the process. Several names may share one
    // icon: "arrow.up" and "chevron.up" both give go-up-symbolic. The values here all end in
    // "-symbolic", and a new one should too, because TintedSymbol recolours an icon by that ending
    // and leaves others in their own colours.
    static const QHash<QString, QString> names{
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("arrow.up"), QStringLiteral("go-up-symbolic")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("go-up-symbolic")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("arrowshape.turn.up.left"), QStringLiteral("mail-reply-sender-symbolic")},
        {QStringLiteral("bell"), QStringLiteral("preferences-system-notifications-symbolic")},
        {QStringLiteral("bubble.left"), QStringLiteral("chat-message-new-symbolic")},
        {QStringLiteral("bubble.left.and.bubble.right"),
         QStringLiteral("chat-message-new-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("chart.bar"), QStringLiteral("x-office-spreadsheet-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checklist"), QStringLiteral("view-list-bullet-symbolic")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("emblem-default-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down-symbolic")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"),
         QStringLiteral("utilities-terminal-symbolic")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up-symbolic")},
        {QStringLiteral("circle"), QStringLiteral("radio-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("appointment-soon-symbolic")},
        {QStringLiteral("curlybraces"), QStringLiteral("utilities-terminal-symbolic")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("diamond"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("doc"), QStringLiteral("x-office-document-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more-symbolic")},
        {QStringLiteral("exclamationmark.shield"), QStringLiteral("dialog-error-symbolic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("flag"), QStringLiteral("emblem-important-symbolic")},
        {QStringLiteral("flask"), QStringLiteral("applications-science-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new-symbolic")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("function"), QStringLiteral("accessories-calculator-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system-symbolic")},
        {QStringLiteral("globe"), QStringLiteral("web-browser-symbolic")},
        {QStringLiteral("graduationcap"), QStringLiteral("applications-science-symbolic")},
        {QStringLiteral("hand.raised"), QStringLiteral("security-medium-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("laptopcomputer.trianglebadge.exclamationmark"),
         QStringLiteral("computer-fail-symbolic")},
        {QStringLiteral("link"), QStringLiteral("insert-link-symbolic")},
        {QStringLiteral("lock"), QStringLiteral("changes-prevent-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("network.slash"), QStringLiteral("network-offline-symbolic")},
        {QStringLiteral("paperclip"), QStringLiteral("mail-attachment-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("person"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("person.2"), QStringLiteral("system-users-symbolic")},
        {QStringLiteral("person.3"), QStringLiteral("system-users-symbolic")},
        {QStringLiteral("person.badge.plus"), QStringLiteral("contact-new-symbolic")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("photo.on.rectangle"), QStringLiteral("insert-image-symbolic")},
        {QStringLiteral("pin.fill"), QStringLiteral("view-pin-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("plus.circle"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"),
         QStringLiteral("system-log-out-symbolic")},
        {QStringLiteral("server.rack"), QStringLiteral("network-server-symbolic")},
        {QStringLiteral("shippingbox"), QStringLiteral("package-x-generic-symbolic")},
        {QStringLiteral("sparkles"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send-symbolic")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-new-symbolic")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-app-grid-symbolic")},
        {QStringLiteral("stop.circle"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("terminal"), QStringLiteral("utilities-terminal-symbolic")},
        {QStringLiteral("terminal.fill"), QStringLiteral("utilities-terminal-symbolic")},
        {QStringLiteral("testtube.2"), QStringLiteral("applications-science-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete-symbolic")},
        {QStringLiteral("tray"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("wifi.exclamationmark"), QStringLiteral("network-offline-symbolic")},
        {QStringLiteral("wifi.slash"), QStringLiteral("network-wireless-offline-symbolic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("xmark.circle"), QStringLiteral("edit-clear-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("window-close-symbolic")},
    };
    return names;
}

// Desktops without a theme of their own (and the offscreen platform) still find the theme's
// icons: the platforms that bring no theme also bring no icon folders.
void ensureThemeFallback()
{
    // The static's initialiser runs the setup once per process, and later calls find it done. A
    // theme name or search path changed after that is not looked at again here.
    static const bool done = [] {
        // "hicolor" is the bare fallback theme of the freedesktop standard, so it counts as having
        // no theme, just as an empty name does. A theme name other than these two is kept.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        // Starts from the paths Qt already has, because setThemeSearchPaths() below replaces the
        // whole list; starting from an empty one would lose them, Qt's built-in resource path
        // included.
        QStringList paths = QIcon::themeSearchPaths();
        const QStringList shared =
            QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                      QStandardPaths::LocateDirectory);
        // Appended, so the paths already there are searched first, and skipped when present, so no
        // folder is searched twice.
        for (const QString& folder : shared)
            if (!paths.contains(folder))
                paths.append(folder);
        QIcon::setThemeSearchPaths(paths);
        // The value means nothing; it gives the static something to hold so that its
        // initialisation runs.
        return true;
    }();
    Q_UNUSED(done);
}

// The common path of both symbol() overloads. A null `drawnIn` leaves the choice of palette to the
// moment of painting, while a widget ties the icon to that widget's palette.
QIcon symbolIn(const QString& name, const QWidget* drawnIn)
{
    // Has to come before QIcon::fromTheme() below, which looks the icon up with the theme name and
    // search paths set here.
    ensureThemeFallback();
    const auto found = themeNames().constFind(name);
    // Comparing with the end of a second themeNames() call is sound because both calls return the
    // same static table.
    if (found == themeNames().constEnd())
        return QIcon();
    // Each QIcon takes ownership of the engine it is given, so nothing here needs deleting. The
    // tint goes inside and the fade outside: TintedSymbol gives a disabled symbol the same colour
    // as a normal one, so the disabled look has to come from the outer wrapper.
    return QIcon(new FadedWhenDisabled(QIcon(new TintedSymbol(QIcon::fromTheme(*found), drawnIn))));
}

} // namespace

QIcon symbol(const QString& name)
{
    return symbolIn(name, nullptr);
}

// The widget is needed for its palette alone and may be destroyed before the icon: TintedSymbol
// holds it by a QPointer and then falls back to the application's palette.
QIcon symbol(const QString& name, const QWidget& drawnIn)
{
    return symbolIn(name, &drawnIn);
}

// May be called again on the same label to change its symbol or size. For example, "globe" at 16
// followed by "lock" at 24 overwrites the stored pair, draws the lock at once, and leaves later
// palette changes drawing the lock at 24 too.
void showSymbol(QLabel& label, const QString& name, int side)
{
    // Read before the property is set on the next line. Asked afterwards it would always be valid,
    // and the first call would then draw once without ever following the palette.
    const bool following = label.property(shownSymbol).isValid();
    // The order matters: `draw` reads the name at index 0 and the side at index 1.
    label.setProperty(shownSymbol, QVariantList{name, side});
    // Captures the label but neither `name` nor `side`: it can run long after this call has
    // returned, when those arguments are gone or have been replaced by a later call. The label has
    // to be alive whenever it runs.
    const auto draw = [&label] {
        const QVariantList shown = label.property(shownSymbol).toList();
        const int drawnSide = shown.at(1).toInt();
        // A pixmap has its colour fixed once drawn, which is why a palette change needs a new one.
        // The side counts logical pixels, so 16 on a screen with a ratio of 2 asks for 32 by 32
        // device pixels and still takes up 16 on the label.
        label.setPixmap(symbol(shown.at(0).toString(), label)
                            .pixmap(QSize(drawnSide, drawnSide), label.devicePixelRatioF()));
    };
    // A label that already follows its palette just needs drawing again; handing `draw` to
    // followPalette() on each call would register it again and again.
    if (following)
        draw();
    else
        followPalette(label, draw);
}

// The names come in the hash's own order, which is arbitrary and may differ between runs, so a
// caller that lists them has to sort them.
QStringList symbolNames()
{
    return themeNames().keys();
}
