/*
 * Keeps one factory per screen in a map and builds a screen by calling its factory with the
 * request and parent, falling back to a label for a screen without one.
 */
#include "app/kit/SheetRegistry.h"

#include <QLabel>

SheetRegistry& SheetRegistry::shared()
{
    // Made on the first call, so code that registers early does not depend on the order of static
    // initialisation.
    static SheetRegistry registry;
    return registry;
}

void SheetRegistry::add(Screen screen, Factory factory)
{
    m_factories.insert_or_assign(screen, std::move(factory));
}

void SheetRegistry::remove(Screen screen)
{
    // Removing a screen that has no factory does nothing.
    m_factories.erase(screen);
}

bool SheetRegistry::has(Screen screen) const
{
    return m_factories.contains(screen);
}

QWidget* SheetRegistry::make(Screen screen, const ScreenRequest& request, QWidget* parent) const
{
    const auto found = m_factories.find(screen);
    if (found != m_factories.end())
        return found->second(request, parent);
    auto* placeholder =
        new QLabel(QStringLiteral("This screen is not available in this version yet."), parent);
    placeholder->setObjectName(QStringLiteral("screen-placeholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setMinimumSize(420, 240);
    return placeholder;
}
