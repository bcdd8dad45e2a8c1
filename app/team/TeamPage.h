#pragma once

#include "app/web/PageRequest.h"

class QWidget;
class ScreenRegistry;

// Shows a server page with the application's own screen for it, under an "Open on web" action
// that shows the same page in the web panel; a page without a screen of its own gets the web
// panel alone. Holds nothing: each routed screen loads its own data.
class TeamPage
{
public:
    static bool isNative(const ServerPage& page);
    static QWidget* make(const PageRequest& request, const ScreenRegistry& screens,
                         QWidget* parent = nullptr);

private:
    static QWidget* screen(const PageRequest& request, const ScreenRegistry& screens);
};
