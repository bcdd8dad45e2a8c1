#include "tests/support/AccessibilityFaults.h"

#include "tests/support/WidgetDescription.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>
#include <optional>

namespace {

QString described(const QWidget& widget, const QAccessibleInterface& node)
{
    return describedWidget(widget, node.text(QAccessible::Name));
}

bool hasLabel(QAccessibleInterface& node)
{
    return !node.relations(QAccessible::Label).isEmpty();
}

// The name a person gave the widget: its accessible name or its visible label.
bool namedByPerson(const QWidget& widget, QAccessibleInterface& node)
{
    return !widget.accessibleName().trimmed().isEmpty() || hasLabel(node);
}

// The title of the section `widget` is in, which the accessibility tree gives a control without
// a name of its own.
QString sectionTitle(const QWidget& widget)
{
    for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget()) {
        if (const auto* box = qobject_cast<const QGroupBox*>(up)) {
            QString title = box->title();
            title.remove(QLatin1Char('&'));
            return title.trimmed();
        }
    }
    return {};
}

std::optional<QString> fault(QWidget& widget, QAccessibleInterface& node)
{
    const QString name = node.text(QAccessible::Name).trimmed();
    if (qobject_cast<QAbstractButton*>(&widget)) {
        if (name.isEmpty())
            return QStringLiteral("a button without a name");
        // A segment, a disclosure or a toggle Qt takes for a check box because it stays down.
        if (node.role() == QAccessible::CheckBox && !qobject_cast<QCheckBox*>(&widget))
            return QStringLiteral("a button read as a check box");
        if (name == sectionTitle(widget))
            return QStringLiteral("a button named after its section");
        return std::nullopt;
    }
    if (qobject_cast<QComboBox*>(&widget) || qobject_cast<QAbstractSpinBox*>(&widget) ||
        qobject_cast<QAbstractSlider*>(&widget)) {
        if (namedByPerson(widget, node))
            return std::nullopt;
        return QStringLiteral("a control read by its value without its label");
    }
    auto* line = qobject_cast<QLineEdit*>(&widget);
    auto* plain = qobject_cast<QPlainTextEdit*>(&widget);
    auto* rich = qobject_cast<QTextEdit*>(&widget);
    const bool editable = (line && !line->isReadOnly()) || (plain && !plain->isReadOnly()) ||
                          (rich && !rich->isReadOnly());
    if (editable) {
        // The kit's field that types tabs leaves with Ctrl+Tab.
        if (plain && !plain->tabChangesFocus() && !plain->inherits("MultiLineField"))
            return QStringLiteral("a field of several lines that Tab cannot leave");
        if (namedByPerson(widget, node))
            return std::nullopt;
        const QString placeholder = line    ? line->placeholderText()
                                    : plain ? plain->placeholderText()
                                            : rich->placeholderText();
        if (!placeholder.isEmpty())
            return QStringLiteral("a field named only by its placeholder");
        return QStringLiteral("a field without a name");
    }
    // A stop the tree offers a listener; one without a size is nothing anyone meets (a list's
    // marker that passes the focus on).
    const bool stop =
        (widget.focusPolicy() & Qt::TabFocus) && node.state().focusable && !widget.size().isEmpty();
    if (stop && name.isEmpty())
        return QStringLiteral("a Tab stop without a name");
    return std::nullopt;
}

// Parts a control is drawn with, which a listener meets as the control itself; a web page's
// surface, which the engine gives the page's own tree.
bool partOfControl(const QWidget& widget)
{
    const QWidget* parent = widget.parentWidget();
    return qobject_cast<const QScrollBar*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(parent) ||
           qobject_cast<const QComboBox*>(parent) || (parent && parent->inherits("QWebEngineView"));
}

} // namespace

QStringList accessibilityFaults(QWidget& window)
{
    QStringList faults;
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || widget->window() != window.window() || partOfControl(*widget))
            continue;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        if (!node)
            continue;
        if (const std::optional<QString> found = fault(*widget, *node))
            faults.append(*found + QStringLiteral(": ") + described(*widget, *node));
    }
    return faults;
}
