/*
 * Answers assistive tools for chosen buttons. ButtonAccessible::expose notes a button's kind in a
 * shared table and installs one factory; when Qt asks for an interface, the factory looks the
 * object up there and makes a ButtonAccessible of that kind. The kind stays fixed for the life of
 * an interface, while names, states and actions are worked out from the button at each question.
 */
#include "app/kit/ButtonAccessible.h"

#include <QAbstractButton>
#include <QHash>
#include <QLayout>

namespace {

// The buttons exposed, by object: Qt asks every factory about every object it makes an
// interface for, often, and a lookup here costs next to nothing.
QHash<const QObject*, ButtonAccessible::Kind>& exposedButtons()
{
    static QHash<const QObject*, ButtonAccessible::Kind> buttons;
    return buttons;
}

// Null for an object not in the table lets Qt go on to its other factories. The cast holds because
// expose, the one place that adds entries, takes a QAbstractButton.
QAccessibleInterface* exposed(const QString&, QObject* object)
{
    const auto found = exposedButtons().constFind(object);
    if (found == exposedButtons().constEnd())
        return nullptr;
    return new ButtonAccessible(static_cast<QAbstractButton*>(object), *found);
}

QAccessible::Role roleOf(ButtonAccessible::Kind kind)
{
    switch (kind) {
    case ButtonAccessible::Kind::choice:
        return QAccessible::RadioButton;
    case ButtonAccessible::Kind::panel:
        return QAccessible::PageTab;
    case ButtonAccessible::Kind::row:
    case ButtonAccessible::Kind::disclosure:
        break;
    }
    return QAccessible::Button;
}

// The text as read: "&&" is an "&", a lone "&" marks a shortcut.
QString asRead(const QString& text)
{
    // "Save && &Close" is read as "Save & Close": the pair gives one "&" and the lone one is
    // dropped. An "&" at the very end is dropped too.
    QString read;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.at(at) == QLatin1Char('&')) {
            if (at + 1 < text.size() && text.at(at + 1) == QLatin1Char('&'))
                read.append(text.at(++at));
            continue;
        }
        read.append(text.at(at));
    }
    return read.trimmed();
}

// The texts shown in `layout`, in the order they are laid out.
void collect(const QLayout& layout, QStringList& lines)
{
    // Goes down into nested layouts and into widgets that have a layout of their own, and asks the
    // remaining widgets for their accessible name. Spacers have no widget and are passed over.
    for (int index = 0; index < layout.count(); ++index) {
        QLayoutItem* item = layout.itemAt(index);
        if (const QLayout* inner = item->layout()) {
            collect(*inner, lines);
            continue;
        }
        QWidget* shown = item->widget();
        // isHidden tells of a widget hidden on its own account, so the texts still count while the
        // window around them is not yet shown.
        if (!shown || shown->isHidden())
            continue;
        if (shown->layout()) {
            collect(*shown->layout(), lines);
            continue;
        }
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(shown);
        const QString text = node ? node->text(QAccessible::Name).trimmed() : QString();
        // A chevron or a bullet says nothing to a listener.
        if (!text.isEmpty() && !(text.size() == 1 && text.at(0).isPunct()))
            lines.append(text);
    }
}

} // namespace

ButtonAccessible::ButtonAccessible(QAbstractButton* button, Kind kind)
    : QAccessibleWidget(button, roleOf(kind)), m_kind(kind)
{}

void ButtonAccessible::expose(QAbstractButton& button, Kind kind)
{
    static const bool installed = [] {
        QAccessible::installFactory(exposed);
        return true;
    }();
    Q_UNUSED(installed);
    // Connected once for each button, even if it is exposed again with another kind. Taking the
    // entry out keeps a later object at the same address from being mistaken for this button.
    if (!exposedButtons().contains(&button))
        QObject::connect(&button, &QObject::destroyed,
                         [](QObject* gone) { exposedButtons().remove(gone); });
    // The entry has to be in place before the query below, which may ask the factory at once.
    exposedButtons().insert(&button, kind);
    // Qt asks for a button's interface as it raises its first change (made checkable, say),
    // and keeps the one it made then.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&button);
    const auto* ours = dynamic_cast<ButtonAccessible*>(made);
    // An interface of another class or kind cannot be changed, so it is deleted and the next
    // question makes a fitting one.
    if (made && (!ours || ours->m_kind != kind))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

const QAbstractButton& ButtonAccessible::button() const
{
    return *static_cast<const QAbstractButton*>(widget());
}

QStringList ButtonAccessible::lines() const
{
    QStringList lines;
    if (const QLayout* layout = widget()->layout())
        collect(*layout, lines);
    return lines;
}

QString ButtonAccessible::text(QAccessible::Text kind) const
{
    const QString own = QAccessibleWidget::text(kind);
    switch (kind) {
    case QAccessible::Name:
        // A name set on the widget goes before what the button shows.
        if (!widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        // A row without any shown text gets an empty name here, as value(0) allows for an empty
        // list.
        return m_kind == Kind::row ? lines().value(0) : asRead(button().text());
    case QAccessible::Description:
        // With the lines "Laptop", "Ed25519" and "In use", the name is "Laptop" and the
        // description "Ed25519, In use". A description the widget already has is kept.
        if (m_kind == Kind::row && own.isEmpty())
            return lines().mid(1).join(QStringLiteral(", "));
        return own;
    default:
        return own;
    }
}

QAccessible::State ButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Pressed means held down at this moment; being chosen or open is told by the flags of each
    // kind below.
    state.pressed = button().isDown();
    switch (m_kind) {
    case Kind::row:
        // A row is told as checkable just when its button is, unlike a choice, which is told so in
        // any case.
        state.checkable = button().isCheckable();
        state.checked = button().isChecked();
        break;
    case Kind::disclosure:
        // Expanded and collapsed are set as opposites, both from the button's checked state.
        state.expandable = true;
        state.expanded = button().isChecked();
        state.collapsed = !button().isChecked();
        break;
    case Kind::choice:
        state.checkable = true;
        state.checked = button().isChecked();
        break;
    case Kind::panel:
        state.selectable = true;
        state.selected = button().isChecked();
        break;
    }
    return state;
}

QStringList ButtonAccessible::actionNames() const
{
    // Pressing comes first in the list, before the actions a plain widget offers.
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void ButtonAccessible::doAction(const QString& action)
{
    // click() goes the same way as a real click, with its signals and any change of the checked
    // state. For a disabled button the press is left to the base class.
    if (action == pressAction() && widget()->isEnabled())
        static_cast<QAbstractButton*>(widget())->click();
    else
        QAccessibleWidget::doAction(action);
}
