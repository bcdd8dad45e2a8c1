#pragma once

#include "app/settings/SettingsRequest.h"

#include <functional>

class ScreenRegistry;
class Workspace;

// The one place the pages' seams are taken from the workspace.
SettingsRequest settingsRequest(Workspace& workspace);

// The account settings: the "Account settings" sheet of the account menu and the settings
// pages of the Tools sheet's "Settings and connections". Registered after the areas whose
// pages the settings rows also show. `applyAppearance` makes the main window follow the
// stored theme.
void registerSettingsScreens(ScreenRegistry& screens, std::function<void()> applyAppearance = {});
