#pragma once

#include "app/kit/Screen.h"
#include "app/kit/ScreenRequest.h"

#include <functional>
#include <map>

class QWidget;

// Where the areas of the application plug their screens into the kit's sheets, so a sheet can
// be built before the screen it leads to exists: an unregistered screen shows a placeholder.
// Registration is explicit, at start-up (a static library drops self-registering objects).
class SheetRegistry
{
public:
    using Factory = std::function<QWidget*(const ScreenRequest&, QWidget* parent)>;

    static SheetRegistry& shared();

    // A later registration of the same screen replaces the earlier one.
    void add(Screen screen, Factory factory);
    void remove(Screen screen);
    bool has(Screen screen) const;

    // The registered screen, or the placeholder (objectName "screen-placeholder").
    QWidget* make(Screen screen, const ScreenRequest& request, QWidget* parent) const;

private:
    std::map<Screen, Factory> m_factories;
};
