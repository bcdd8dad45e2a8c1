#include "app/kit/ScreenRegistry.h"

#include <QLabel>

QWidget* ScreenRegistry::placeholder(QWidget* parent)
{
    auto* placeholder =
        new QLabel(QStringLiteral("This screen is not available in this version yet."), parent);
    placeholder->setObjectName(QStringLiteral("screen-placeholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setMinimumSize(420, 240);
    return placeholder;
}
