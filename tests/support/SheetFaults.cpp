#include "tests/support/SheetFaults.h"

#include "tests/support/HostileText.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>

namespace {

QString named(const QWidget& widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        text = button->text();
    else if (const auto* box = qobject_cast<const QGroupBox*>(&widget))
        text = box->title();
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += QLatin1Char(' ') + widget.objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"") + text.left(40) + QLatin1Char('"');
    // Where it is: the nearest ancestor with a name.
    for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_"))) {
            name += QStringLiteral(" in ") + up->objectName();
            break;
        }
    }
    return name;
}

// The area `widget` must fit in: the viewport of the nearest scroll area it is in, else the
// window.
QWidget* roomOf(QWidget& widget, QWidget& window)
{
    for (QWidget* up = widget.parentWidget(); up && up != &window; up = up->parentWidget()) {
        const auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget());
        if (area && area->viewport() == up)
            return up;
    }
    return &window;
}

bool runsPast(QWidget& widget, QWidget& window)
{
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

void richness(QWidget& widget, QStringList& faults)
{
    if (const auto* label = qobject_cast<QLabel*>(&widget)) {
        const bool rich =
            label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (rich && HostileText::holdsMarkup(label->text()))
            faults.append(named(widget) + QStringLiteral(" draws server markup"));
        if (label->buddy() && HostileText::losesAmpersand(label->text()))
            faults.append(named(widget) + QStringLiteral(" takes \"&\" for a shortcut"));
    }
    const QString tip = widget.toolTip();
    if (Qt::mightBeRichText(tip) && HostileText::holdsMarkup(tip))
        faults.append(named(widget) + QStringLiteral(" has a tooltip drawing server markup"));
}

void mnemonics(QWidget& widget, QStringList& faults)
{
    QStringList texts;
    if (const auto* button = qobject_cast<QAbstractButton*>(&widget))
        texts.append(button->text());
    if (const auto* box = qobject_cast<QGroupBox*>(&widget))
        texts.append(box->title());
    if (const auto* tabs = qobject_cast<QTabBar*>(&widget))
        for (int index = 0; index < tabs->count(); ++index)
            texts.append(tabs->tabText(index));
    for (const QAction* action : widget.actions())
        texts.append(action->text());
    for (const QString& text : texts)
        if (HostileText::losesAmpersand(text))
            faults.append(named(widget) + QStringLiteral(" takes \"&\" for a shortcut"));
}

} // namespace

QStringList sheetFaults(QWidget& window)
{
    QStringList faults;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&window))
            continue;
        placement(*widget, window, faults);
        clipping(*widget, faults);
        richness(*widget, faults);
        mnemonics(*widget, faults);
    }
    faults.removeDuplicates();
    return faults;
}
