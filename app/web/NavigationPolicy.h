#pragma once

#include "client/api/Origin.h"

#include <QUrl>
#include <optional>

// Where a navigation of the web panel would take place.
enum class NavigationTarget
{
    MainFrame,
    SubFrame,
    // No frame: the page asks for a new window.
    NewWindow
};

enum class NavigationDecision
{
    Allow,
    // Silently not followed.
    Cancel,
    // Not followed as asked, but loaded in the panel's own view instead.
    LoadHere,
    // Not followed; the panel says that outside pages open in the browser.
    Refuse
};

// What the panel does with one navigation. Browsing stays on the server's origin; embedded
// frames may come from anywhere over https (and about: and blob:); a panel bound to no origin
// (not opened yet, or ended) follows nothing.
NavigationDecision navigationDecision(const QUrl& url, NavigationTarget target,
                                      const std::optional<Origin>& origin);
