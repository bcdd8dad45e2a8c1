#pragma once

#include "client/api/Record.h"
#include "client/documents/ServerPage.h"
#include "client/library/LibraryLocation.h"

#include <QString>
#include <functional>
#include <optional>

class Workspace;

// What a registered screen is built from. A screen reads the fields it needs and ignores the
// rest; every screen ends through `finish`.
struct ScreenRequest
{
    using Finish = std::function<void(std::optional<Record>)>;

    Workspace* workspace = nullptr;
    // TeamPage: the page to show natively.
    std::optional<ServerPage> page;
    // Settings: the tab.
    std::optional<ServerPage::Preference> tab;
    // The chat or project the screen is about.
    Record record;
    // Library: the place and the title the screen shows.
    std::optional<LibraryLocation> place;
    QString title;
    // Team: 0 the coworkers, 1 the attention panel.
    int panel = 0;
    // Ends the screen: none only closes it, a chat record opens that chat, a project record
    // narrows the sidebar to it. Never empty.
    Finish finish = [](std::optional<Record>) {
    };
};
