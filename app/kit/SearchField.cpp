#include "app/kit/SearchField.h"

#include <QLineEdit>
#include <QToolButton>

void searchField(QLineEdit& field, const QString& name)
{
    field.setPlaceholderText(name);
    // The placeholder goes as the person types; the name stays.
    field.setAccessibleName(name);
    field.setClearButtonEnabled(true);
    // Qt's clear button shows only its symbol.
    for (QToolButton* button : field.findChildren<QToolButton*>())
        if (button->accessibleName().isEmpty())
            button->setAccessibleName(QStringLiteral("Clear"));
}
