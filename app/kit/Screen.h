#pragma once

// The screens that other areas of the application supply and the kit's sheets present. Each
// area registers its screen with the SheetRegistry when it exists.
enum class Screen
{
    // A server page's native screen: the team's pages, tasks, inbox, automations, computers.
    TeamPage,
    // The home of the lead agent and the coworkers; `panel` 0 or 1.
    Team,
    Research,
    Projects,
    ProjectEditor,
    Library,
    // One tab of the account settings.
    Settings,
    Preferences,
    Admin,
    Computers,
    ChatTools,
    ChatWorkspace,
    Transfers,
    FileInspector
};
