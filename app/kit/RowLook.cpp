/*
 * Builds the parts of a list row, namely secondary text, a headline and the flat button that holds
 * them, with child widgets kept out of the mouse's way so that a click lands on the button.
 */
#include "app/kit/RowLook.h"

#include "app/kit/ButtonAccessible.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace RowLook {

QLabel* secondary(const QString& text, qreal scale)
{
    QLabel* label = FormLook::plain(text);
    label->setFont(Look::scaled(label->font(), scale));
    Look::makeSecondary(*label);
    return label;
}

QWidget* headline(const QString& symbolName, const QString& text)
{
    auto* line = new QWidget;
    // Covers the icon and the name as well: mouse events pass by this widget and its children to
    // whatever holds the line.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    showSymbol(*icon, symbolName, 16);
    row->addWidget(icon);
    QLabel* name = FormLook::plain(text);
    name->setFont(Look::scaled(name->font(), 1.0, QFont::DemiBold));
    // The stretch of 1 gives the name all the width the icon leaves.
    row->addWidget(name, 1);
    return line;
}

QPushButton* rowButton(const QString& objectName, QBoxLayout*& rows)
{
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setFlat(true);
    ButtonAccessible::expose(*button, ButtonAccessible::Kind::row);
    button->setMinimumHeight(48);
    // Its height comes from its rows at its width, not from a button's one line of text.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The button owns this layout; the caller only fills it through `rows`, whose earlier value is
    // overwritten.
    rows = new QVBoxLayout(button);
    rows->setContentsMargins(8, 4, 8, 4);
    rows->setSpacing(4);
    return button;
}

QLabel* passive(QLabel* label)
{
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace RowLook
