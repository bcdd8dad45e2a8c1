/*
 * Makes small rows and buttons for the research pages, setting object names by which they can be
 * found. Each function returns a new widget without a parent, so the caller has to put it in a
 * layout or give it a parent.
 */
#include "app/research/ResearchLook.h"

#include "app/kit/Look.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace ResearchLook {

QWidget* labeled(const QString& label, const QString& value, const QString& name)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(plain(label));
    QLabel* shown = secondary(value);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!name.isEmpty())
        shown->setObjectName(name);
    // The stretch of 1 hands the value all the width the label leaves, which is what lets its
    // right alignment reach the edge of the row.
    line->addWidget(shown, 1);
    return row;
}

QPushButton* link(const QString& text, const QString& name, const QString& symbolName)
{
    // The icon is looked up only when a symbol name was given; otherwise the button has text
    // alone.
    auto* button =
        symbolName.isEmpty() ? new QPushButton(text) : new QPushButton(symbol(symbolName), text);
    button->setObjectName(name);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 6px;"));
    return button;
}

QPushButton* destructive(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    Look::makeDestructive(*button);
    return button;
}

} // namespace ResearchLook
