/*
 * Builds a button with an empty text, so the name has to be given separately. It has no parent
 * until the caller places it.
 */
#include "app/kit/IconButton.h"

#include "app/kit/Look.h"
#include "app/kit/Symbol.h"

#include <QPushButton>

QPushButton* iconButton(const QString& objectName, const QString& symbolName, const QString& name)
{
    auto* button = new QPushButton(symbol(symbolName), QString());
    button->setObjectName(objectName);
    button->setAccessibleName(name);
    button->setToolTip(name);
    Look::makeBorderless(*button);
    return button;
}
