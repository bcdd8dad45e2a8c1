#include "tests/support/SheetFaults.h"

#include "tests/support/HostileText.h"
#include "tests/support/ShownWindows.h"
#include "tests/support/WidgetDescription.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

namespace {

constexpr QChar popDirectionalIsolate(0x2069);

QString named(const QWidget& widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        text = button->text();
    else if (const auto* box = qobject_cast<const QGroupBox*>(&widget))
        text = box->title();
    return describedWidget(widget, text);
}

// The nearest scroll area within `window` whose viewport `widget` is in, if any.
QAbstractScrollArea* scrollAreaOf(QWidget& widget, QWidget& window)
{
    for (QWidget* up = widget.parentWidget(); up && up != &window; up = up->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget());
        if (area && area->viewport() == up)
            return area;
    }
    return nullptr;
}

// The area `widget` must fit in: the viewport of the nearest scroll area it is in, else the
// window.
QWidget* roomOf(QWidget& widget, QWidget& window)
{
    QAbstractScrollArea* area = scrollAreaOf(widget, window);
    return area ? area->viewport() : &window;
}

// Whether `widget` lies in content that scrolls sideways by design (a table, a code block): a
// scroll area that scrolls sideways only.
bool scrollsSideways(QWidget& widget, QWidget& window)
{
    const QAbstractScrollArea* area = scrollAreaOf(widget, window);
    return area && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
           area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
}

// Whether `widget` is in a list that places its rows itself and lays them out as they come into
// sight (a transcript), and is out of sight now: it is looked at once it is in sight.
bool outOfSightInList(QWidget& widget, QWidget& window)
{
    const QAbstractScrollArea* area = scrollAreaOf(widget, window);
    return area && !qobject_cast<const QScrollArea*>(area) && widget.visibleRegion().isEmpty();
}

bool runsPast(QWidget& widget, QWidget& window)
{
    if (scrollsSideways(widget, window))
        return false;
    QWidget* room = roomOf(widget, window);
    const QRect inRoom(widget.mapTo(room, QPoint(0, 0)), widget.size());
    return inRoom.right() > room->width() || (room == &window && inRoom.bottom() > window.height());
}

// Of the widgets running past their room, the outermost one, and every one that asks for more
// width than its room has: the one that pushes the others.
void placement(QWidget& widget, QWidget& window, QStringList& faults)
{
    if (!runsPast(widget, window))
        return;
    QWidget* room = roomOf(widget, window);
    const QRect inRoom(widget.mapTo(room, QPoint(0, 0)), widget.size());
    QWidget* parent = widget.parentWidget();
    const bool outermost = parent == &window || parent == room || !runsPast(*parent, window);
    const int asked = std::max(widget.minimumSizeHint().width(), widget.minimumWidth());
    if (!outermost && asked <= room->width())
        return;
    faults.append(named(widget) +
                  QStringLiteral(" reaches %1,%2 in a room of %3×%4 (it asks for %5 px)")
                      .arg(inRoom.right() + 1)
                      .arg(inRoom.bottom() + 1)
                      .arg(room->width())
                      .arg(room->height())
                      .arg(asked));
}

void clipping(QWidget& widget, QStringList& faults)
{
    const auto* label = qobject_cast<QLabel*>(&widget);
    if (!label || !label->hasHeightForWidth() || label->text().isEmpty())
        return;
    const int needed = label->heightForWidth(label->width());
    if (label->height() + 1 < needed)
        faults.append(named(widget) +
                      QStringLiteral(" shows %1 of its %2 px").arg(label->height()).arg(needed));
}

bool drawnRich(const QLabel& label)
{
    return label.textFormat() == Qt::RichText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

void richness(QWidget& widget, QStringList& faults)
{
    if (const auto* label = qobject_cast<QLabel*>(&widget)) {
        if (drawnRich(*label) && HostileText::holdsMarkup(label->text()))
            faults.append(named(widget) + QStringLiteral(" draws server markup"));
    }
    const QString tip = widget.toolTip();
    if (Qt::mightBeRichText(tip) && HostileText::holdsMarkup(tip))
        faults.append(named(widget) + QStringLiteral(" has a tooltip drawing server markup"));
}

bool isIsolateMark(QChar character)
{
    return (character.unicode() >= 0x2066 && character.unicode() <= 0x2069);
}

// `text` without its isolate marks and the white space around it.
QString bare(const QString& text)
{
    QString kept;
    for (const QChar character : text)
        if (!isIsolateMark(character))
            kept += character;
    return kept.trimmed();
}

// How many isolates are open before each position of `line`, and after its end.
QList<int> isolateDepths(const QString& line)
{
    QList<int> depths;
    int depth = 0;
    for (const QChar character : line) {
        depths.append(depth);
        if (character.unicode() >= 0x2066 && character.unicode() <= 0x2068)
            ++depth;
        else if (character == popDirectionalIsolate && depth > 0)
            --depth;
    }
    depths.append(depth);
    return depths;
}

// The untidy values as a person may read them: as sent, and, for a text shown as Markdown, with
// its link drawn as a link.
const QStringList& shownValues()
{
    static const QStringList values = [] {
        QStringList all = HostileText::values();
        all.prepend(
            QString(HostileText::mixed()).replace(HostileText::markdown(), QStringLiteral("md")));
        return all;
    }();
    return values;
}

// Whether `line` is one untidy value cut with "…" to its room: a value as written, not a line of
// ours around one.
bool cutValue(const QString& line)
{
    const QString shown = bare(line);
    if (!shown.endsWith(QChar(0x2026)) || shown.size() < 4)
        return false;
    const QString kept = shown.chopped(1);
    const QStringList& values = shownValues();
    return std::any_of(values.begin(), values.end(), [&](const QString& value) {
        return value.startsWith(kept, Qt::CaseInsensitive);
    });
}

// One text a person reads, as it is held: where "&" marks a shortcut (buttons, tabs, menus,
// section titles, a label with a buddy) "&&" reads as one "&".
struct Read
{
    QString text;
    bool marksShortcuts = false;
};

QString plainOf(const QString& text, bool rich)
{
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString tipOf(const QString& tip)
{
    return plainOf(tip, Qt::mightBeRichText(tip));
}

QList<Read> readIn(QWidget& widget)
{
    QList<Read> read;
    if (const auto* label = qobject_cast<QLabel*>(&widget))
        read.append({plainOf(label->text(), drawnRich(*label)), label->buddy() != nullptr});
    if (const auto* button = qobject_cast<QAbstractButton*>(&widget))
        read.append({button->text(), true});
    if (const auto* box = qobject_cast<QGroupBox*>(&widget))
        read.append({box->title(), true});
    if (const auto* tabs = qobject_cast<QTabBar*>(&widget)) {
        for (int index = 0; index < tabs->count(); ++index) {
            read.append({tabs->tabText(index), true});
            read.append({tipOf(tabs->tabToolTip(index))});
        }
    }
    if (const auto* picker = qobject_cast<QComboBox*>(&widget))
        for (int index = 0; index < picker->count(); ++index)
            read.append({picker->itemText(index)});
    if (const auto* field = qobject_cast<QLineEdit*>(&widget))
        read.append({field->placeholderText()});
    if (const auto* document = qobject_cast<QTextEdit*>(&widget);
        document && document->isReadOnly())
        read.append({document->toPlainText()});
    if (const auto* plain = qobject_cast<QPlainTextEdit*>(&widget); plain && plain->isReadOnly())
        read.append({plain->toPlainText()});
    read.append({tipOf(widget.toolTip())});
    return read;
}

// Where a text shows an untidy value other than as written: an "&" taken for a shortcut, a
// doubled "&" where none marks a shortcut, or a value inside a line of ours without its
// isolates, so that its direction reorders the line around it.
void asWritten(const Read& read, const QString& where, QStringList& faults)
{
    if (read.marksShortcuts && HostileText::losesAmpersand(read.text))
        faults.append(where + QStringLiteral(" takes \"&\" for a shortcut"));
    QString text = read.text;
    if (read.marksShortcuts)
        text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    else if (text.contains(QStringLiteral("R&&D")))
        faults.append(where + QStringLiteral(" shows \"&\" doubled"));
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    for (QString line : text.split(breaks)) {
        if (bare(line).isEmpty() || cutValue(line))
            continue;
        const QList<int> depths = isolateDepths(line);
        for (const QString& value : shownValues()) {
            // A value may be shown in capitals.
            for (qsizetype at = line.indexOf(value, 0, Qt::CaseInsensitive); at >= 0;
                 at = line.indexOf(value, at + 1, Qt::CaseInsensitive)) {
                const qsizetype end = at + value.size();
                const bool whole = bare(line.left(at)).isEmpty() && bare(line.mid(end)).isEmpty();
                const bool isolated = depths.at(at) > 0 &&
                                      *std::min_element(depths.begin() + at,
                                                        depths.begin() + end + 1) >= depths.at(at);
                if (!whole && !isolated)
                    faults.append(where + QStringLiteral(" holds \"%1\" in \"%2\" without isolates")
                                              .arg(value.left(20), line.left(60)));
                // Found whole: the names inside it are not looked for again.
                line.replace(at, value.size(), QString(value.size(), QLatin1Char(' ')));
            }
        }
    }
}

QString actionNamed(const QAction& action, const QString& menu)
{
    QString name = QStringLiteral("QAction");
    if (!action.objectName().isEmpty())
        name += QLatin1Char(' ') + action.objectName();
    return name + QStringLiteral(" \"") + action.text().left(40) + QStringLiteral("\" in ") + menu;
}

void actionFaults(QMenu& menu, const QString& where, QStringList& faults, int depth = 0)
{
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        const QString name = actionNamed(*action, where);
        asWritten({action->text(), true}, name, faults);
        // A menu shows an entry's tooltip only when asked to, and one unlike its text.
        const QString tip = action->toolTip();
        if (menu.toolTipsVisible() && tip != action->iconText()) {
            if (Qt::mightBeRichText(tip) && HostileText::holdsMarkup(tip))
                faults.append(name + QStringLiteral(" has a tooltip drawing server markup"));
            asWritten({tipOf(tip)}, name, faults);
        }
        if (QMenu* sub = action->menu(); sub && depth < 3) {
            sub->popup(QPoint(0, 0));
            QApplication::processEvents();
            actionFaults(*sub, name, faults, depth + 1);
            sub->hide();
        }
    }
}

// Opens the menu of `widget` as a person would, so that a menu filled on aboutToShow is
// filled, checks its entries and closes it. A context menu may be opened with its own event
// loop: it is looked at and closed from the loop it runs.
void menuFaults(QWidget& widget, QStringList& faults)
{
    QMenu* menu = nullptr;
    if (auto* tool = qobject_cast<QToolButton*>(&widget))
        menu = tool->menu();
    else if (auto* push = qobject_cast<QPushButton*>(&widget))
        menu = push->menu();
    const QString where = named(widget);
    if (menu && widget.isEnabled()) {
        menu->popup(widget.mapToGlobal(QPoint(0, widget.height())));
        QApplication::processEvents();
        actionFaults(*menu, where, faults);
        menu->hide();
    }
    if (widget.contextMenuPolicy() != Qt::CustomContextMenu)
        return;
    const QList<QMenu*> before = shownWindows<QMenu>();
    bool looked = false;
    const auto look = [&] {
        looked = true;
        for (QMenu* shown : shownWindows<QMenu>()) {
            if (before.contains(shown))
                continue;
            actionFaults(*shown, QStringLiteral("the context menu of ") + where, faults);
            shown->hide();
        }
    };
    // Gone when this returns: a look not taken by then is not taken later.
    QObject lookOnce;
    QTimer::singleShot(0, &lookOnce, look);
    Q_EMIT widget.customContextMenuRequested(widget.rect().center());
    if (!looked)
        QApplication::processEvents();
}

// Whether a dialog shows a way out: a button that leaves it ("Done", "Cancel", "Close", "OK")
// or goes back ("Back", or a button named so: "Tools" goes back to the Tools list).
bool hasWayOut(QWidget& dialog)
{
    static const QStringList leaving{QStringLiteral("Done"), QStringLiteral("Cancel"),
                                     QStringLiteral("Close"), QStringLiteral("OK"),
                                     QStringLiteral("Back")};
    const QList<QAbstractButton*> buttons = dialog.findChildren<QAbstractButton*>();
    return std::any_of(buttons.begin(), buttons.end(), [&](const QAbstractButton* button) {
        const bool leaves = leaving.contains(QString(button->text()).remove(QLatin1Char('&'))) ||
                            button->objectName().endsWith(QLatin1String("-back")) ||
                            button->objectName().endsWith(QLatin1String("-done"));
        return leaves && button->window() == &dialog && button->isVisibleTo(&dialog);
    });
}

} // namespace

QStringList sheetFaults(QWidget& window)
{
    QStringList faults;
    if (qobject_cast<QDialog*>(&window) && !hasWayOut(window))
        faults.append(QStringLiteral("the window has no way out (Done, Cancel, Close, Back)"));
    asWritten({window.windowTitle()}, QStringLiteral("the window's title"), faults);
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&window))
            continue;
        if (!outOfSightInList(*widget, window)) {
            placement(*widget, window, faults);
            clipping(*widget, faults);
        }
        richness(*widget, faults);
        const QString where = named(*widget);
        for (const Read& read : readIn(*widget))
            asWritten(read, where, faults);
        for (const QAction* action : widget->actions())
            asWritten({action->text(), true}, actionNamed(*action, where), faults);
        menuFaults(*widget, faults);
    }
    faults.removeDuplicates();
    return faults;
}
